#include "play/play_command.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "backends/desktop/data_folder_lock.h"
#include "backends/desktop/packs/pack_source.h"
#include "backends/desktop/platform/desktop_platform.h"
#include "backends/desktop/render/window_renderer.h"
#include "backends/desktop/window/window.h"
#include "cli/game_files.h"
#include "cli/options.h"
#include "engine/result.h"
#include "play/allocator.h"
#include "play/scene_files.h"
#include "play/window_host.h"
#include "sim/content.h"
#include "sim/sim_command.h"
#include "tools/content/scratch_folder.h"

namespace play {

namespace {

constexpr int kCannotRun = 2;

// A game played by hand: one launch, then play until the window closes.
constexpr std::string_view kPlayByHand = "launch\nwait 9999999\n";  // 115 days

struct CommandLine {
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::string> packs;
  std::optional<std::filesystem::path> media;
  bool synthetic = false;
  std::string renderer = "auto";
  std::optional<std::string> size;
  bool fullscreen = false;
  std::optional<std::string> script;
  std::optional<std::filesystem::path> trace_file;
  bool fixed_step = false;
  int fps = 60;
  std::uint64_t seed = 0;
  std::vector<std::tuple<double, std::string>> screenshots;
  int level = 0;  // a preview of this level's part `part`; 0: the game from its start
  int part = 1;
};

// A preview opens the window on one part: level `level` is made the current one, the
// earlier parts are chosen right at once, and then the part plays by hand.
std::string preview_script(int level, int part) {
  const std::string n = std::to_string(level);
  std::string script = "pref set introplayed int 1\npref set currentlevel int " + n +
                       "\npref set Highestlevel int " + n + "\nlaunch\n";
  if (part > 1) {
    script += "autochoose right after 0\nuntil log \"Startlevel level " + n + " part " +
              std::to_string(part) + "\" within 600\nautochoose off\n";
  }
  return script + "wait 9999999\n";
}

std::unique_ptr<CLI::App> make_play_app(CommandLine& cl) {
  auto app = std::make_unique<CLI::App>(
      "Plays Glimmerfen in a window. With --script, the script drives the game as in\n"
      "'glimmerfen sim' (same language, same trace).",
      "glimmerfen play");
  app->add_option("--data", cl.data_dir,
                  "the data folder: preferences, packs, events (default: the per-user folder)")
      ->type_name("DIR");
  app->add_option("--packs", cl.packs,
                  "level packs from a folder or an http(s) server with catalog.json (default: "
                  "the sample packs)")
      ->type_name("DIR|URL");
  app->add_option("--media", cl.media,
                  "the shipped media folder with level 1's clips and the scenes' media "
                  "(default: the --packs folder's media/ when it has one, else the sample's)")
      ->type_name("DIR");
  auto* synthetic = app->add_flag(
      "--synthetic", cl.synthetic,
      "play the synthetic content (clips drawn as their names) even where the sample is");
  synthetic->excludes(app->get_option("--packs"))->excludes(app->get_option("--media"));
  app->add_option("--renderer", cl.renderer,
                  "auto: a GPU renderer where there is a GPU, else software (also where OpenGL "
                  "runs on a software rasteriser); software: always software; gpu: SDL's GPU "
                  "renderer whatever it runs on")
      ->check(CLI::IsMember({"auto", "software", "gpu"}));
  app->add_option("--size", cl.size, "window size (default: portrait, 90 % of the display)")
      ->type_name("WxH")
      ->check(cli::size_validator("540x960"));
  app->add_flag("--fullscreen", cl.fullscreen, "start in full screen (F11 switches, Esc leaves)");
  app->add_option("--script", cl.script, "drive the game by a script (- for standard input)")
      ->type_name("FILE");
  app->add_option("--trace", cl.trace_file, "write the trace to FILE")->type_name("FILE");
  app->add_flag("--fixed-step", cl.fixed_step,
                "advance the clock by 1/fps a frame, as fast as the machine draws");
  app->add_option("--fps", cl.fps, "frames per second of --fixed-step (default 60)")
      ->type_name("N")
      ->check(CLI::Range(1, 1000));
  app->add_option("--seed", cl.seed, "seed of the game's random generator (default 0)")
      ->type_name("N");
  auto* level = app->add_option("--level", cl.level,
                                "preview: open the window on this level (1 to 20), in a data "
                                "folder of its own unless --data is given (default: the game "
                                "from its start)")
                    ->type_name("N")
                    ->check(CLI::Range(1, 20));
  app->add_option("--part", cl.part, "preview: the part of --level to open on (default 1)")
      ->type_name("P")
      ->check(CLI::Range(1, 3))
      ->needs(level);
  level->excludes(app->get_option("--script"));
  app->add_option("--screenshot", cl.screenshots,
                  "save the window's picture as PNG at simulated second T (repeatable)")
      ->type_name("T FILE")
      ->allow_extra_args(false)
      ->take_all();
  app->footer(
      "Exit status: 0 the script held (or the window was closed), 1 it did not, 2 the run\n"
      "could not start. Scripts and traces: docs/scripting.md");
  return app;
}

void say(std::string_view line) {
  std::cerr << "glimmerfen play: " << line << "\n";
}

}  // namespace

engine::Result<void> display_available() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return {};
#ifdef __linux__
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    return engine::Error{"DISPLAY and WAYLAND_DISPLAY are not set"};
  }
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string why = SDL_GetError();
    return engine::Error{why.empty() ? "the video system did not start" : why};
  }
  // SDL falls back on drivers that show nothing (offscreen, dummy) or need a console of
  // their own (kmsdrm); none of them is a window a player can see.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "x11" && driver != "wayland" && driver != "cocoa" && driver != "windows") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return engine::Error{"SDL found no display, only its '" + driver + "' video driver"};
  }
  if (SDL_GetNumVideoDisplays() < 1) return engine::Error{"no display"};
  return {};
}

namespace {

// The script to run and its name in messages.
engine::Result<std::pair<std::string, std::string>> script_of(const CommandLine& cl) {
  if (cl.level > 0) return std::pair{preview_script(cl.level, cl.part), std::string("preview")};
  if (!cl.script) return std::pair{std::string(kPlayByHand), std::string("play")};
  std::string text = TRY(sim::read_script(*cl.script));
  return std::pair{std::move(text), *cl.script == "-" ? std::string("<stdin>") : *cl.script};
}

// Where the packs and the shipped media come from: the options given, else the sample's,
// else the synthetic content; the packs' source (empty for the synthetic packs), or why a
// source given cannot be used. The scene media follow the media folder.
engine::Result<std::string> choose_content(const CommandLine& cl, sim::Content& content,
                                           sim::SimOptions& options) {
  std::string packs_source;
  const cli::GameFiles files = cli::game_files();
  const std::filesystem::path& sample = files.sample;
  std::error_code ec;
  if (cl.packs) {
    auto made = engine::desktop::make_pack_source(*cl.packs);
    if (!made) return engine::Error{"--packs: " + made.error().message};
    const bool folder = cl.packs->find("://") == std::string::npos;
    if (folder && !std::filesystem::is_directory(*cl.packs, ec))
      return engine::Error{"--packs: no folder '" + *cl.packs + "'"};
    packs_source = *cl.packs;
    // Other packs keep the default media: the folder's own media/ (make-packs writes one
    // beside its catalog), else the sample's.
    if (!cl.media) {
      const auto own = std::filesystem::path(*cl.packs) / "media";
      if (folder && std::filesystem::is_directory(own, ec)) {
        options.media_folder = own.string();
      } else if (auto found = engine::desktop::find_sample_content(sample); !found.media.empty()) {
        options.media_folder = found.media;
      } else {
        say("no sample media in " + sample.string() +
            " (scripts/run makes it) and none given with --media; level 1 and the scenes play "
            "without their clips");
      }
    }
  } else if (cl.synthetic) {
    // Tests and screenshots ask for this, so they do not change with what scripts/run made.
  } else if (!files.packs_source.empty()) {
    // The build's own packs; level 1 and the scenes from the media installed with it.
    packs_source = files.packs_source;
    if (!cl.media) options.media_folder = (sample / "packs" / "media").string();
  } else if (auto found = engine::desktop::find_sample_content(sample); !found.packs.empty()) {
    packs_source = found.packs;
    if (!cl.media) options.media_folder = found.media;
  } else {
    say("no sample content in " + sample.string() +
        " (scripts/run makes it); playing the synthetic content");
  }
  if (cl.media) options.media_folder = cl.media->string();
  // The synthetic content has no scene files: the simulator's default media folder
  // ("media", as the trace names level 1's files) is no folder to read them from, and one of
  // that name in the working folder would change its timing.
  const bool synthetic_scene = !cl.media && options.media_folder == sim::SimOptions{}.media_folder;
  if (!options.media_folder.empty() && !synthetic_scene) {
    content.scene = scene_media_from_folder(options.media_folder, std::move(content.scene), say);
  }
  if (!packs_source.empty()) {
    say("level packs from " + packs_source +
        (options.media_folder.empty() ? std::string()
                                      : ", level 1 and the scenes from " + options.media_folder));
  }
  return packs_source;
}

// The data folder, claimed for this run by `lock` (a preview's own in `preview`); an error
// when another copy uses it, its lock file is not one, or the system names no folder.
engine::Result<std::filesystem::path> claim_data_folder(
    const CommandLine& cl, std::optional<engine::desktop::DataFolderLock>& lock,
    std::unique_ptr<content::ScratchFolder>& preview) {
  std::filesystem::path data_dir =
      cl.data_dir ? *cl.data_dir : engine::desktop::default_data_folder();
  if (cl.level > 0 && !cl.data_dir) {
    // A preview never touches the player's progress.
    preview = TRY(content::ScratchFolder::make("preview"));
    data_dir = preview->path();
  }
  if (data_dir.empty())
    return engine::Error{"the system names no per-user data folder; give one with --data DIR"};
  // One copy of the game per data folder: a second would overwrite the first one's
  // preferences and packs.
  lock.emplace(data_dir);
  using State = engine::desktop::DataFolderLock::State;
  if (lock->state() == State::HeldByAnother || lock->state() == State::Refused)
    return engine::Error{lock->message()};
  if (!lock->held()) say(lock->message());
  return data_dir;
}

engine::Result<std::unique_ptr<engine::desktop::Window>> open_window(const CommandLine& cl) {
  engine::desktop::WindowOptions window_options;
  if (cl.size) std::tie(window_options.width, window_options.height) = *cli::parse_size(*cl.size);
  window_options.fullscreen = cl.fullscreen;
  using engine::desktop::RendererChoice;
  window_options.renderer = cl.renderer == "software" ? RendererChoice::Software
                            : cl.renderer == "gpu"    ? RendererChoice::Gpu
                                                      : RendererChoice::Auto;
  return engine::desktop::Window::open(window_options);
}

// What the run drew, for whoever checks its pictures (the zero-blank-frame goal), and the
// screenshots it did not reach; the exit status with them counted.
int report_run(int status, const engine::desktop::WindowRenderer& renderer,
               const WindowHost& host) {
  say("drew " + std::to_string(renderer.counters().frames) + " frames, " +
      std::to_string(renderer.counters().blank_frames) +
      " of them blank (a shown clip slot without a picture), " +
      std::to_string(host.late_frames()) + " late (a picture due but not decoded yet)");
  for (const auto& shot : host.pending())
    say("the run ended before the screenshot at " + std::to_string(shot.at) + " s (" + shot.file +
        ")");
  if (status == 0 && (host.failed_screenshots() > 0 || !host.pending().empty())) return 1;
  return status;
}

}  // namespace

int run_play_command(std::span<const std::string_view> args) {
  CommandLine cl;
  auto app = make_play_app(cl);
  if (auto status = cli::parse(*app, {args.begin(), args.end()}, "play")) return *status;
  tune_allocator_for_pictures();

  auto script = script_of(cl);
  if (!script) {
    say(script.error().message);
    return kCannotRun;
  }
  const auto& [script_text, script_name] = *script;
  sim::ParseResult parsed = sim::parse_script(script_text);
  if (!cl.script && parsed.error) {
    say(parsed.error->message);
    return kCannotRun;
  }

  sim::Content content = sim::synthetic_content();
  sim::SimOptions options;
  options.seed = cl.seed;
  options.fps = cl.fps;
  auto chosen = choose_content(cl, content, options);
  if (!chosen) {
    say(chosen.error().message);
    return kCannotRun;
  }
  const std::string packs_source = chosen.release_value();

  // SDL turns SIGINT and SIGTERM into a close of the window, so that the run ends as when
  // the player closes it (its trace written); its handlers go in first, since a preview's
  // scratch folder takes those signals only where no handler is there yet.
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  std::unique_ptr<content::ScratchFolder> preview;  // outlives the lock on it
  std::optional<engine::desktop::DataFolderLock> data_lock;
  auto data_dir = claim_data_folder(cl, data_lock, preview);
  if (!data_dir) {
    say(data_dir.error().message);
    return kCannotRun;
  }
  auto store = engine::desktop::open_desktop_preferences(*data_dir, say);

  auto opened = open_window(cl);
  if (!opened) {
    say(opened.error().message);
    return kCannotRun;
  }
  auto& window = **opened;
  say("drawing with " + window.renderer_choice());
  engine::desktop::WindowRenderer renderer(window, {cli::game_files().fonts.string(), say});

  options.packs_source = packs_source;  // the simulator refuses scripted pack timings then
  HostOptions host_options;
  host_options.data_dir = *data_dir;
  host_options.packs_source = packs_source;
  host_options.fixed_step = cl.fixed_step;
  // Real content is decoded; the synthetic clips have no files, only their timing.
  host_options.decode_video = !packs_source.empty() || cl.media.has_value();
  host_options.fps = cl.fps;
  for (const auto& [at, file] : cl.screenshots) host_options.screenshots.push_back({at, file});
  WindowHost host(window, renderer, host_options);
  options.host = host.hooks();

  std::ofstream trace_file;
  std::ostream no_trace(nullptr);  // writes go nowhere
  if (cl.trace_file) {
    trace_file.open(*cl.trace_file, std::ios::binary | std::ios::trunc);
    if (!trace_file) {
      say("cannot write the trace to '" + cl.trace_file->string() + "'");
      return kCannotRun;
    }
  }
  std::ostream& trace_out = cl.trace_file ? static_cast<std::ostream&>(trace_file) : no_trace;
  if (!cl.script) {
    // Played by hand (a preview too, after its set-up): the run ends when the window closes.
    sim::Simulator simulator(std::move(options), std::move(content), *store, trace_out);
    host.set_simulator(&simulator);
    auto failure = simulator.run(parsed.script);
    if (failure && !host.closed()) say(failure->message);
    return failure && !host.closed() ? 1 : 0;
  }
  int status = sim::run_script(parsed, script_name, std::move(options), std::move(content), *store,
                               trace_out, [&host](sim::Simulator& s) { host.set_simulator(&s); });
  return report_run(status, renderer, host);
}

}  // namespace play
