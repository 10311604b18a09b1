// The web build's program: the game compiled to WebAssembly, driven by the page.
//
// The page (web/glimmerfen.js) loads this module, fetches the shipped media's timing and
// the script to run (the URL's ?script=, else a game played by hand), calls
// `glimmerfen_start` once, then `glimmerfen_frame` from every requestAnimationFrame with
// its timestamp. A frame runs the script's commands up to the next frame and steps it, as
// `glimmerfen play` does in a window; the trace goes to the page as it is written.

#include <emscripten/emscripten.h>

#include <memory>
#include <sstream>
#include <streambuf>
#include <string>

#include "backends/web/browser.h"
#include "backends/web/web_preferences.h"
#include "sim/script.h"
#include "sim/simulator.h"
#include "web/media_timing.h"
#include "web/web_host.h"

namespace {

constexpr std::string_view kMediaUrl = "media";
// A game played by hand: one launch, then play for as long as the page is open.
constexpr std::string_view kPlayByHand = "launch\nwait 9999999\n";  // 115 days

void say(const std::string& line) {
  const std::string text = "glimmerfen: " + line;
  gf_console(text.c_str());
}

// Hands what the trace wrote to the page whenever it is flushed (once a frame).
class PageTrace final : public std::stringbuf {
 protected:
  int sync() override {
    const std::string text = str();
    if (!text.empty()) gf_trace(text.c_str());
    str({});
    return 0;
  }
};

struct Run {
  std::unique_ptr<engine::PreferenceStore> store;
  PageTrace trace_buffer;
  std::ostream trace{&trace_buffer};
  web_app::WebHost host{std::string(kMediaUrl)};
  std::unique_ptr<sim::Simulator> simulator;
  bool ended = false;
};

// The one run of the page: the module's lifetime is the page's.
Run* the_run = nullptr;

void end_run(int status, const std::string& message) {
  the_run->trace.flush();
  the_run->ended = true;
  gf_script_ended(status, message.c_str());
}

}  // namespace

extern "C" {

// Starts the run: `script` is the script's text (empty: played by hand), `timing` the
// shipped media's timing file. Returns 0 when the run started, 2 when it cannot (said on
// the console).
EMSCRIPTEN_KEEPALIVE int glimmerfen_start(const char* script, const char* timing) {
  if (the_run) return 2;
  auto parsed_timing = web_app::parse_media_timing(timing ? timing : "");
  web_app::MediaTiming media;
  if (parsed_timing) {
    media = std::move(*parsed_timing);
  } else {
    say(parsed_timing.error().message + "; the scenes play without their media");
  }
  const std::string text = script && *script ? script : std::string(kPlayByHand);
  sim::ParseResult parsed = sim::parse_script(text);
  if (parsed.error) {
    const std::string message =
        "script line " + std::to_string(parsed.error->line) + ": " + parsed.error->message;
    say(message);
    gf_script_ended(2, message.c_str());
    return 2;
  }

  the_run = new Run;  // lives as long as the page
  // The browser's storage (web/storage.js), read once here and written through.
  the_run->store = std::make_unique<engine::web::WebPreferences>(
      engine::web::make_page_storage(), [](std::string_view line) { say(std::string(line)); });
  sim::SimOptions options;
  options.media_folder = std::string(kMediaUrl);
  // The real pack delivery's: the simulator refuses the synthetic packs' knobs.
  options.packs_source = "packs";
  options.host = the_run->host.hooks();
  the_run->simulator = std::make_unique<sim::Simulator>(
      std::move(options), web_app::web_content(media, std::string(kMediaUrl), say), *the_run->store,
      the_run->trace);
  the_run->simulator->begin(std::move(parsed.script));
  return 0;
}

// Runs one frame at the page's timestamp `ms`. Returns 1 while the run goes on, 0 once it
// has ended.
EMSCRIPTEN_KEEPALIVE int glimmerfen_frame(double ms) {
  if (!the_run || the_run->ended) return 0;
  the_run->host.set_frame_time(ms);
  const sim::Simulator::Progress progress = the_run->simulator->advance();
  the_run->trace.flush();
  if (progress == sim::Simulator::Progress::Running) return 1;
  if (progress == sim::Simulator::Progress::Held) {
    end_run(0, "");
  } else {
    const auto& failure = *the_run->simulator->failure();
    end_run(1, "script line " + std::to_string(failure.line) + ": " + failure.message);
  }
  return 0;
}

// Seconds since the first launch of the run (the simulator's time, as a trace writes it).
EMSCRIPTEN_KEEPALIVE double glimmerfen_time() {
  return the_run ? the_run->simulator->now() : 0;
}

// The renderer's count of frames drawn and of those with a shown clip slot lacking a
// picture (the game's own view; the page's tests read the canvas instead).
EMSCRIPTEN_KEEPALIVE double glimmerfen_frames_drawn() {
  return the_run ? static_cast<double>(the_run->host.renderer().counters().frames) : 0;
}
}

int main() {
  return 0;
}
