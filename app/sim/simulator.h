#pragma once

// Runs a parsed script against the real boot and "Game" scenes on the headless backend
// and writes the trace as it goes.
//
// Each `launch` is a new process: a fresh engine on a fresh platform. Only the preference
// store lives across launches, as a device's storage does; `quit` ends the process and
// puts every class-wide member of the game back to its default.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.h"
#include "engine/random.h"
#include "engine/result.h"
#include "sim/content.h"
#include "sim/process_platform.h"
#include "sim/script.h"
#include "sim/trace.h"

namespace sim {

// Where the processes run: the headless backend unless a host says otherwise (the window
// build runs the same scripts on the desktop platform). Every member may be empty.
struct ProcessHost {
  // The platform of a new process (default: make_process_platform).
  std::function<ProcessPlatform(const PlatformSettings&, const Content&,
                                std::unique_ptr<engine::PreferenceStore>, PlatformEvents)>
      make_platform;
  // The clock of a new process (default: fixed steps of 1/fps).
  std::function<std::unique_ptr<engine::Clock>()> make_clock;
  // A process has started (its scenes are registered) / is about to end.
  std::function<void(engine::Engine&)> on_launch;
  std::function<void(engine::Engine&)> on_end;
  // Around each frame; `before_frame` returning false ends the run ("the window was closed").
  std::function<bool(engine::Engine&)> before_frame;
  std::function<void(engine::Engine&)> after_frame;
  // Waits and time limits count the engine's time rather than frames of 1/fps (a real clock).
  bool real_time = false;
};

struct SimOptions {
  std::uint64_t seed = 0;
  double fps = 60;
  int screen_width = 1080;
  int screen_height = 1920;
  std::string media_folder = "media";  // the shipped media folder the platform reports
  std::string
      packs_source{};        // `--packs`: the real pack delivery's folder or URL; empty: synthetic
  std::string pack_store{};  // its store
  ProcessHost host{};
};

// Why a script did not hold: its line and "expected …, saw …".
struct ScriptFailure {
  int line = 0;
  std::string message;
};

class Simulator {
 public:
  // `store` outlives the simulator; the trace goes to `trace_out`.
  Simulator(SimOptions options, Content content, engine::PreferenceStore& store,
            std::ostream& trace_out);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Runs the commands in order and stops at the first that does not hold.
  std::optional<ScriptFailure> run(const Script& script);

  // The same run a frame at a time, for a host whose frames come from outside (a browser's
  // animation frames, which a blocking loop would never let through): `begin` takes the
  // script, and each `advance` runs the commands up to the next frame, steps that frame and
  // returns, until the script has held or failed. `run` is `begin` and `advance` in a loop.
  enum class Progress { Running, Held, Failed };
  void begin(Script script);
  Progress advance();
  // Why the script failed, once `advance` has said so.
  const std::optional<ScriptFailure>& failure() const { return failure_; }

  // Seconds since the first launch: earlier processes' time plus the running one's.
  double now() const;
  // The running process' engine, for tools that watch the game between commands (the
  // soak); null when no process runs. Watching must not change the scene.
  engine::Engine* running_engine() const;

 private:
  struct Process;
  // Whether a command held; the error says what was expected and what was seen.
  using Held = engine::Result<void>;

  // [SECTION] Commands
  Held execute(const Command& command);
  Held launch();
  Held quit();
  // Tears the process down silently and resets the game's class-wide state.
  void end_process();
  Held wait(double seconds);
  Held until(const Command& command);
  Held until_failed(const Command& command);
  Held tap(const std::string& path);
  // Gestures and keys (sim/gestures.cpp).
  Held drag(const Command& command);
  Held wheel(const Command& command);
  Held key(KeyName key);
  Held screen(int width, int height);
  ProcessControls& running_controls() const;  // a process runs
  Held choose(ChoiceRole role);
  Held expect_pref(const Command& command) const;
  Held expect_active(const Command& command);
  Held expect_text(const Command& command);
  Held expect_share(const Command& command) const;

  // [SECTION] Frames and time
  Held step();
  long frames_for(double seconds) const;
  // A command that runs frames: the frames it may step (or, on a real clock, the seconds
  // from `start`), a condition that ends it early (checked before each frame), and what the
  // command gives when the limit comes first.
  struct Pending {
    bool by_time = false;  // the limit is `seconds` of engine time, else `frames`
    long frames = 0;
    double seconds = 0;
    double start = 0;
    long stepped = 0;
    std::function<engine::Result<bool>()> holds;  // empty: runs to the limit
    std::function<Held()> expired;                // empty: the command held
  };
  // Starts `pending` for the command being executed.
  void wait_frames(long frames, std::function<engine::Result<bool>()> holds = {},
                   std::function<Held()> expired = {});
  void wait_seconds(double seconds, std::function<engine::Result<bool>()> holds = {},
                    std::function<Held()> expired = {});
  // Moves the pending command on by at most one frame: a value once it has ended (its
  // result), nothing when it stepped a frame and goes on.
  std::optional<Held> continue_pending();

  // [SECTION] Helpers
  // Fails a command that needs a running process when none runs.
  Held running(std::string_view what) const;
  // Fails a command that scripts the synthetic packs when the run uses the real delivery.
  Held synthetic_packs_only(std::string_view what) const;
  // The object a path names (never null); fails when none or several match.
  engine::Result<engine::GameObject*> resolve(const std::string& path);
  // The object a path names, nullptr when none; fails when several match.
  engine::Result<engine::GameObject*> resolve_optional(const std::string& path);
  // The part controller's choice panel on screen (s1: 2 choices, s2: 3), if any.
  struct Panel {
    engine::GameObject* object = nullptr;
    int buttons = 0;
  };
  engine::Result<Panel> active_choice_panel();
  // Posts a press and a release at the centre of `object`; `name` is for messages.
  Held tap_object(engine::GameObject& object, const std::string& name);
  // The centre of `object` on the screen, where a finger would touch it; fails when it is
  // inactive, not under a canvas, or off the screen.
  engine::Result<engine::Vec2> touch_point(engine::GameObject& object, const std::string& name);
  Held tap_button(const Panel& panel, int index, std::string_view who);
  Held run_autochoose();

  SimOptions options_;
  Content content_;
  engine::PreferenceStore& store_;
  TraceWriter trace_;
  PlatformSettings settings_;
  std::vector<std::pair<std::string, int>> queued_failures_;  // for the next launch
  std::unique_ptr<Process> process_;

  // The script being run by begin/advance and where it is.
  Script script_;
  std::size_t next_command_ = 0;
  std::optional<Pending> pending_;
  std::optional<ScriptFailure> failure_;
  bool finished_ = true;

  double elapsed_before_ = 0;  // simulated seconds of earlier processes
  bool launched_once_ = false;
  bool ending_ = false;  // a process is being torn down: its platform events are not traced
  int push_tokens_ = 0;

  // Paths as last resolved, kept until the scene changes shape (Engine::structure_version):
  // a script waits on the same path every frame, and the lookup walks the whole scene.
  struct Resolved {
    bool done = false;
    std::uint64_t version = 0;
    std::vector<engine::Ref<engine::GameObject>> found;
  };
  std::unordered_map<std::string, Resolved> resolved_;
  // The part controller (null: none), looked up again when the scene changes shape.
  struct PartLookup {
    bool done = false;
    std::uint64_t version = 0;
    engine::Ref<engine::Component> part;
  } part_lookup_;

  // `until log` reads the current process' lines from just after its last match.
  std::vector<std::string> log_lines_;
  std::size_t log_cursor_ = 0;
  // The texts the current process has shared, for `expect share`.
  std::vector<std::string> shares_;

  struct AutoChoose {
    bool on = false;
    ChoiceRole role = ChoiceRole::Right;
    double delay = 1;
    engine::Ref<engine::GameObject> panel;  // the panel shown, once seen
    double due = 0;
    bool chosen = false;
  } auto_;
  engine::Random choice_random_;
};

}  // namespace sim
