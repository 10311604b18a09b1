#include "soak/soak_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string_view>

#include "engine/random.h"
#include "engine/result.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "game/flow/gamemanager.h"
#include "game/state/datamanager.h"
#include "sim/content.h"
#include "sim/preference_stores.h"
#include "sim/script.h"
#include "sim/simulator.h"
#include "soak/screen_survey.h"

namespace soak {

namespace {

constexpr int kFps = 60;
// The longest the game may go on by itself with nothing for the player to tap: the
// longest right clip (46 s) with room for a pack still on its way.
constexpr double kStuckLimit = 120;
// A screen without its own buttons counts once it has lasted this long (not a frame of
// hand-over between two screens).
constexpr double kFaultLimit = 0.1;
constexpr std::size_t kTraceTail = 40;
// The soak's drags take 0.3 s: a press, a move each frame, a release.
constexpr const char* kDragTime = "0.3";
constexpr long kDragFrames = 18 + 2;

// Whether a command of the soak's own ran; an error ends the run as a dead end.
using Ran = engine::Result<void>;

class Runner {
 public:
  explicit Runner(const SoakOptions& options)
      : options_(options),
        store_(sim::make_memory_store()),
        simulator_(sim::SimOptions{.seed = options.seed, .fps = kFps}, sim::synthetic_content(),
                   *store_, trace_),
        // Its own stream: the player's draws must not follow the game's.
        random_(options.seed * 0x2545f4914f6cdd1dull + 0x5851f42d4c957f2dull) {}

  SoakResult run() {
    if (Ran ran = set_up_and_play(); !ran)
      dead_end("the soak's own command failed: " + ran.error().message);
    flush_wait();
    result_.script = std::move(script_);
    result_.simulated_seconds = seconds();
    result_.levels_passed = static_cast<int>(std::count(
        game::Datamanager::LevelPassed.begin(), game::Datamanager::LevelPassed.end(), true));
    return std::move(result_);
  }

 private:
  Ran set_up_and_play() {
    TRY(set_up_device());
    return play();
  }

  // [SECTION] Commands: run through the simulator, recorded as the replay script

  Ran command(const std::string& line) {
    flush_wait();
    script_.push_back(line);
    // A tap, a key or the wheel runs the frame that delivers it; a drag a frame a move.
    if (line.starts_with("tap ") || line.starts_with("wheel ")) ++frames_;
    if (line.starts_with("drag ")) frames_ += kDragFrames;
    return execute(line);
  }

  Ran wait_frames(long frames) {
    if (frames <= 0) return {};
    pending_wait_ += frames;
    frames_ += frames;
    return execute("wait " + frames_text(frames));
  }

  void flush_wait() {
    if (pending_wait_ == 0) return;
    script_.push_back("wait " + frames_text(pending_wait_));
    pending_wait_ = 0;
  }

  static std::string frames_text(long frames) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(frames) / kFps);
    return buffer;
  }

  Ran execute(const std::string& line) {
    sim::ParseResult parsed = sim::parse_script(line);
    if (parsed.error) return engine::Error{line + ": " + parsed.error->message};
    if (auto failure = simulator_.run(parsed.script))
      return engine::Error{line + ": " + failure->message};
    return {};
  }

  double seconds() const { return static_cast<double>(frames_) / kFps; }
  engine::Engine* engine() const { return simulator_.running_engine(); }
  double chance() { return random_.range(0, 1000000) / 1e6; }
  int pick(int count) { return random_.range(0, count); }

  // [SECTION] The device and the player

  Ran set_up_device() {
    // In whole-game runs some devices carry a finished game (stored level 21, every level
    // reached) without any pack on them, as after a restore onto a new phone: levels
    // picked on the map wait for packs that the downloader has yet to fetch.
    if (options_.levels >= game::Datamanager::kLevels && chance() < 0.15) {
      finished_device_ = true;
      TRY(command("pref set currentlevel int 21"));
      TRY(command("pref set Highestlevel int 21"));
      TRY(command("packs time 4"));
      return command("launch");
    }
    // Half the devices have fetched every pack before; the others fetch them as they play,
    // some slowly enough that a level waits for its pack.
    bool fetched = chance() < 0.5;
    if (fetched) {
      for (int level = 2; level <= game::Datamanager::kLevels; ++level)
        TRY(command("pref set set" + std::to_string(level) + " int 1"));
    } else {
      const int times[] = {2, 5, 15, 30};
      TRY(command("packs time " + std::to_string(times[pick(4)])));
    }
    if (chance() < 0.5) TRY(command("pref set introplayed int 1"));
    if (chance() < 0.3) TRY(command("pref set isAutoplay int 0"));
    return command("launch");
  }

  Ran play() {
    double stuck_since = 0;
    double fault_since = -1;
    while (!done_) {
      if (seconds() > options_.time_limit) return {};
      engine::Engine* e = engine();
      if (!e) return engine::Error{"no process running"};
      Survey now = survey(*e);

      if (!now.ways.empty()) stuck_since = seconds();
      if (seconds() - stuck_since > kStuckLimit) {
        dead_end("no button moves the game on for " + std::to_string(int(kStuckLimit)) + " s");
        return {};
      }
      if (now.faults.empty()) {
        fault_since = -1;
      } else if (fault_since < 0) {
        fault_since = seconds();
      } else if (seconds() - fault_since >= kFaultLimit) {
        dead_end(now.faults.front());
        return {};
      }

      TRY(act(now));
      if (done_) return {};
      TRY(wait_frames(1 + pick(30)));  // the next moment, up to half a second on
    }
    return {};
  }

  // One step of the player: mostly nothing (a moment passes), else a tap on a way on, or
  // on something else, or a restart of the app.
  Ran act(const Survey& now) {
    // Per step (a quarter of a second on average): a way on is taken within a second or
    // so; a stray tap comes every minute and a half, the settings every few minutes, the
    // connection goes or comes back every five, the way home or the autoplay switch every
    // ten, a restart of the app every twenty.
    double r = chance();
    if (r > 0.4 && r < 0.4008) {
      offline_ = !offline_;
      return command(offline_ ? "net none" : "net local");
    }
    if (r < 0.0002) {
      TRY(command("quit"));
      return command("launch");
    }
    if (r < 0.25 && !now.ways.empty()) return take_way(now.ways);
    if (r < 0.3) return scroll_map();
    if (r > 1 - 0.003) return tap_something();
    if (r > 1 - 0.004) return tap_if_reachable({"maincanvas/settings", "levelselector/settings"});
    if (r > 1 - 0.0045)
      return tap_if_reachable({"maincanvas/home", "maincanvas/levelsucces/panel/AutoplayParent"});
    return {};
  }

  Ran take_way(const std::vector<Way>& ways) {
    // Choices lean to the right one so that play gets through the levels.
    std::vector<double> weights;
    for (const Way& w : ways) {
      switch (w.kind) {
        case WayKind::Choice:
          weights.push_back(w.label == "right" ? 6 : w.label == "wrong" ? 2.5 : 1.5);
          break;
        case WayKind::Continue:
          weights.push_back(w.label == "continue" ? 6 : 4);
          break;
        case WayKind::Success:
          // With every level open, the player of a finished game goes back to the map as
          // often as on.
          weights.push_back(w.label == "next"                       ? 7
                            : finished_device_ && w.label == "home" ? 7
                                                                    : 1.5);
          break;
        case WayKind::Map:
          // The highest unlocked level is the usual pick.
          weights.push_back(std::stoi(w.label) == game::Datamanager::Highestlevel ? 20 : 1);
          break;
        case WayKind::Ok:
          weights.push_back(3);
          break;
      }
    }
    double total = 0;
    for (double w : weights) total += w;
    double at = chance() * total;
    std::size_t i = 0;
    while (i + 1 < ways.size() && at >= weights[i]) at -= weights[i++];
    const Way& way = ways[i];
    bool ends_the_game = way.kind == WayKind::Ok && way.path.ends_with("finalpopup/panel/ok");
    TRY(command("tap " + way.path));
    // After the game's end the player goes on to a level from the map and makes its first
    // choice: what comes after the final popup must be playable too.
    if (game_over_ && way.kind == WayKind::Choice) done_ = true;
    if (ends_the_game && options_.levels >= game::Datamanager::kLevels) game_over_ = true;
    if (game::Datamanager::Highestlevel > options_.levels &&
        options_.levels < game::Datamanager::kLevels)
      done_ = true;
    return {};
  }

  // On the level map, a finger's drag up or down (a flick or a slow pull) or a turn of the
  // wheel, to look for a level out of view.
  Ran scroll_map() {
    engine::GameObject* view = engine()->find("levelselector/sr");
    if (!view || !reachable_area(*view)) return {};
    // With every level out of view (the empty map above the last one), the player pulls
    // back towards them; otherwise either way.
    int way = pick(2) == 0 ? -1 : 1;
    engine::GameObject* last = engine()->find("levelselector/sr/content/level20");
    auto last_rect = last ? engine::screen_rect(*last) : std::nullopt;
    if (last_rect && last_rect->center().y < 0) way = 1;
    if (chance() < 0.7) {
      const int distance = way * (200 + pick(3000));
      return command("drag levelselector/sr 0 " + std::to_string(distance) + " in " +
                     std::string(kDragTime));
    }
    return command("wheel levelselector/sr " + std::to_string(-way * (1 + pick(5))));
  }

  // Whether a drag starting at the centre of `object` would start on the map itself, not
  // on a popup or the blocker over it.
  bool reachable_area(engine::GameObject& object) {
    if (!object.active_in_hierarchy()) return false;
    auto rect = engine::screen_rect(object);
    if (!rect) return false;
    engine::GameObject* hit = engine()->ui().hit_test(rect->center());
    for (engine::GameObject* o = hit; o; o = o->parent()) {
      if (o == &object) return true;
    }
    return false;
  }

  // A tap on any UI object on screen (a picture, a backdrop, a button), as a player's
  // stray finger would.
  Ran tap_something() {
    std::vector<engine::GameObject*> candidates;
    for (engine::GameObject* root : engine()->roots()) collect(*root, candidates);
    if (candidates.empty()) return {};
    engine::GameObject* target = candidates[static_cast<std::size_t>(pick(int(candidates.size())))];
    std::string path = target->path();
    if (engine()->find_by_path_tail(path).size() != 1) return {};  // `tap` needs one object
    return command("tap " + path);
  }

  void collect(engine::GameObject& object, std::vector<engine::GameObject*>& out) {
    if (!object.active_in_hierarchy()) return;
    // What a finger can touch: its centre on the screen.
    if (auto rect = engine::screen_rect(object)) {
      const engine::Vec2 centre = rect->center();
      const engine::Vec2 screen = engine::screen_size(*engine());
      if (centre.x >= 0 && centre.y >= 0 && centre.x <= screen.x && centre.y <= screen.y)
        out.push_back(&object);
    }
    for (std::size_t i = 0; i < object.child_count(); ++i) collect(object.child(i), out);
  }

  Ran tap_if_reachable(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
      engine::GameObject* object = engine()->find(path);
      if (object && reachable(*engine(), *object)) return command(std::string("tap ") + path);
    }
    return {};
  }

  // [SECTION] Reporting

  void dead_end(const std::string& what) {
    result_.dead_end = true;
    result_.message =
        "at " + std::to_string(seconds()) + " s: " + what + "; on screen: " + screens_shown();
    std::istringstream lines(trace_.str());
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    std::size_t from = all.size() > kTraceTail ? all.size() - kTraceTail : 0;
    result_.trace_tail.assign(all.begin() + static_cast<long>(from), all.end());
  }

  std::string screens_shown() {
    engine::Engine* e = engine();
    if (!e) return "no process";
    std::string out;
    for (const char* path :
         {"maincanvas/lodingbar", "maincanvas/downlodingpopup", "maincanvas/nointernetpopup",
          "maincanvas/s1", "maincanvas/s2", "maincanvas/gameover", "maincanvas/levelsucces",
          "maincanvas/levelsucces/RateUspop", "maincanvas/finalpopup", "levelselector",
          "levelselector/Blocker", "SettingsCanvas", "videocanvas/tailendvideo"}) {
      engine::GameObject* o = e->find(path);
      if (o && o->active_in_hierarchy()) out += (out.empty() ? "" : ", ") + std::string(path);
    }
    return out.empty() ? "none of the game's screens" : out;
  }

  SoakOptions options_;
  std::unique_ptr<engine::PreferenceStore> store_;
  std::ostringstream trace_;
  sim::Simulator simulator_;
  engine::Random random_;
  std::vector<std::string> script_;
  long pending_wait_ = 0;
  long frames_ = 0;
  bool done_ = false;
  bool offline_ = false;
  bool finished_device_ = false;  // launched on a finished game without packs
  bool game_over_ = false;        // the final popup's OK has been tapped
  SoakResult result_;
};

}  // namespace

SoakResult run_soak(const SoakOptions& options) {
  Runner runner(options);
  SoakResult result = runner.run();
  return result;
}

}  // namespace soak
