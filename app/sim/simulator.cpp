/*
 * Drives a script's commands against a game process that `launch` creates and `quit` destroys.
 * `advance` takes one command at a time: `execute` either settles it on the spot or leaves a
 * `pending_` wait, which `continue_pending` then moves on by at most one frame per call. Each
 * frame goes through `step`, which lets the host, the engine and autochoose act in turn. Platform
 * and engine callbacks fill the trace, the log lines and the shares that later commands search.
 * Commands that need a process check `running` first, because the helpers below dereference
 * `process_` unchecked.
 */
#include "sim/simulator.h"

#include <cmath>

#include "engine/clock.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "game/game.h"
#include "game/playback/partctrl.h"
#include "sim/forwarding_preferences.h"

namespace sim {

using engine::Error;

namespace {

std::string quoted(std::string_view text) {
  return "\"" + escape(text) + "\"";
}

std::string seconds_text(double seconds) {
  std::string s = format_float(static_cast<float>(seconds));
  return s + " s";
}

// "it inactive (Game/canvas is inactive)": where the chain of active flags breaks.
std::string describe_inactive(const engine::GameObject& object) {
  for (const engine::GameObject* o = &object; o; o = o->parent()) {
    if (!o->active_self()) {
      if (o == &object) return "it inactive";
      return "it inactive (" + o->path() + " is inactive)";
    }
  }
  // Reached only when every object up the chain has its own flag on; callers ask only about
  // objects that are inactive in the hierarchy.
  return "it inactive";
}

// Rounded for messages only; `touch_point` compares the exact values. (539.5, 960.2) reads "(540,
// 960)".
std::string point_text(engine::Vec2 p) {
  return "(" + std::to_string(std::lround(p.x)) + ", " + std::to_string(std::lround(p.y)) + ")";
}

}  // namespace

struct Simulator::Process {
  // Declared so that they end in the right order: the trace detaches first, then the
  // controls (they point into the platform), then the engine with its platform.
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<ProcessControls> controls;
  ForwardingPreferences* preferences = nullptr;  // owned by the engine's platform
  std::unique_ptr<EngineTrace> trace;
};

// Members are initialised in the order of their declaration, so `options_` is ready when
// `choice_random_` takes its seed from it; the parameter has been moved from by then. The trace's
// clock reads `process_` and `elapsed_before_`, both declared after `trace_`, so it may be called
// only once construction is over.
Simulator::Simulator(SimOptions options, Content content, engine::PreferenceStore& store,
                     std::ostream& trace_out)
    : options_(std::move(options)),
      content_(std::move(content)),
      store_(store),
      trace_(trace_out, [this] { return now(); }),
      // Its own stream, so that random choices do not mirror the game's own draws.
      choice_random_(options_.seed ^ 0x9e3779b97f4a7c15ull) {
  // `settings_` lives as long as the simulator and is passed to each launch, so what `net` and
  // `packs time` change in it also holds for later processes.
  settings_.screen_width = options_.screen_width;
  settings_.screen_height = options_.screen_height;
  settings_.media_folder = options_.media_folder;
  settings_.packs_source = options_.packs_source;
  settings_.pack_store = options_.pack_store;
}

// A script may end with its process still running; this gives it the same teardown as `quit`,
// including the host's `on_end` and the reset of the game's class-wide state.
Simulator::~Simulator() {
  if (process_) end_process();
}

// Needs a process. The order matters: the host sees the engine while it is still whole, then the
// trace detaches and the preferences close, so that nothing the dying scene does is recorded or
// stored. `preferences` points into the engine's platform and must be closed before `process_`
// goes. The class-wide reset comes after the engine is destroyed, so no destructor of a scene
// object can change that state again afterwards.
void Simulator::end_process() {
  ending_ = true;
  if (options_.host.on_end) options_.host.on_end(*process_->engine);
  process_->trace.reset();
  process_->preferences->close();
  process_.reset();
  // These hold references into the old scene and version numbers that mean something only for the
  // old engine.
  resolved_.clear();
  part_lookup_ = {};
  game::reset_process_state();
  ending_ = false;
}

// Returns nothing when the whole script held. A process left running by the script stays up until
// the next `quit` or the destructor.
std::optional<ScriptFailure> Simulator::run(const Script& script) {
  begin(script);
  while (advance() == Progress::Running) {
  }
  return failure_;
}

// Resets only the position in the script. The process, the elapsed time, the log cursor and the
// autochoose setting carry over, so a second script goes on where the first stopped.
void Simulator::begin(Script script) {
  script_ = std::move(script);
  next_command_ = 0;
  pending_.reset();
  failure_.reset();
  finished_ = false;
}

// One call may finish many commands that need no frame; it returns `Running` only just after
// stepping one. Once the script has ended, further calls step nothing and give the same result
// again.
Simulator::Progress Simulator::advance() {
  while (!finished_) {
    std::optional<Held> ended;
    if (pending_) {
      // An empty optional means "still going"; a value is the command's result, which may itself
      // be an error.
      ended = continue_pending();
      if (!ended) return Progress::Running;  // a frame was stepped
      pending_.reset();
    } else if (next_command_ < script_.commands.size()) {
      ended = execute(script_.commands[next_command_]);
      // Goes round again without moving `next_command_`, so the wait's condition is checked before
      // its first frame and a later failure is reported with this command's line.
      if (pending_ && *ended) continue;  // the command runs frames from here
      pending_.reset();
    } else {
      finished_ = true;
      break;
    }
    if (!*ended) {
      // `next_command_` still points at the failed command here, since it moves on only after one
      // that held.
      failure_ =
          ScriptFailure{script_.commands[next_command_].line, ended->release_error().message};
      finished_ = true;
      break;
    }
    ++next_command_;
  }
  trace_.flush();
  return failure_ ? Progress::Failed : Progress::Held;
}

ProcessControls& Simulator::running_controls() const {
  return *process_->controls;
}

engine::Engine* Simulator::running_engine() const {
  return process_ ? process_->engine.get() : nullptr;
}

// [SECTION] Commands ----------------------------------------------------------------------

Simulator::Held Simulator::execute(const Command& c) {
  // Cases that `break` have held. Those that return pass on the result of their own method, which
  // for a command with frames to run says only that the wait was set up.
  switch (c.kind) {
    case CommandKind::Launch:
      return launch();
    case CommandKind::Quit:
      return quit();
    case CommandKind::Wait:
      return wait(c.seconds);
    case CommandKind::UntilLog:
    case CommandKind::UntilActive:
    case CommandKind::UntilInactive:
      return until(c);
    case CommandKind::Tap:
      return tap(c.path);
    case CommandKind::Drag:
      return drag(c);
    case CommandKind::Wheel:
      return wheel(c);
    case CommandKind::Key:
      return key(c.key_name);
    case CommandKind::Screen:
      return screen(c.width, c.height);
    case CommandKind::PrefSet:
      // Written straight to the store, so it works with no process running and does not pass
      // through the `ForwardingPreferences` that `launch` sets up to trace the game's own writes.
      switch (c.pref_type) {
        case PrefType::Int:
          store_.set_int(c.key, c.int_value);
          break;
        case PrefType::Float:
          store_.set_float(c.key, c.float_value);
          break;
        case PrefType::String:
          store_.set_string(c.key, c.text);
          break;
      }
      break;
    case CommandKind::PrefDel:
      store_.remove(c.key);
      break;
    case CommandKind::ExpectPref:
    case CommandKind::ExpectNoPref:
      return expect_pref(c);
    case CommandKind::ExpectActive:
    case CommandKind::ExpectInactive:
      return expect_active(c);
    case CommandKind::ExpectText:
      return expect_text(c);
    case CommandKind::ExpectShare:
      return expect_share(c);
    case CommandKind::Net:
      // Kept for later launches as well as applied to the running process, so the command may come
      // before `launch`.
      settings_.network = c.net;
      if (process_) process_->controls->set_network(c.net);
      break;
    case CommandKind::Focus:
      TRY(running("focus"));
      // Both sides are told: the platform's controls and the engine.
      process_->controls->set_focus(c.focus);
      process_->engine->post_focus(c.focus);
      break;
    case CommandKind::PushToken:
      TRY(running("push token"));
      // The counter is not reset by `launch`, so tokens differ across processes: "sim-token-1",
      // then "sim-token-2" even after a relaunch.
      process_->controls->deliver_push_token("sim-token-" + std::to_string(++push_tokens_));
      break;
    case CommandKind::PushMessage:
      TRY(running("push message"));
      process_->controls->deliver_push_message(c.text);
      break;
    case CommandKind::PacksTime:
      TRY(synthetic_packs_only("packs time"));
      settings_.pack_download_time = c.seconds;
      if (process_) process_->controls->set_pack_download_time(c.seconds);
      break;
    case CommandKind::PacksFail:
      TRY(synthetic_packs_only("packs fail"));
      // Unlike the download time, failures go to one process only: the running one, or else the
      // next to be launched.
      if (process_) {
        process_->controls->fail_next_retrievals(c.key, c.count);
      } else {
        queued_failures_.emplace_back(c.key, c.count);
      }
      break;
    case CommandKind::Choose:
      return choose(c.role);
    case CommandKind::AutoChoose:
      // Starting from a fresh value also forgets the panel on screen, so one that is already open
      // counts as newly shown and waits the full delay.
      auto_ = AutoChoose{};
      auto_.on = true;
      auto_.role = c.role;
      auto_.delay = c.seconds;
      break;
    case CommandKind::AutoChooseOff:
      auto_ = AutoChoose{};
      break;
  }
  return {};
}

Simulator::Held Simulator::launch() {
  if (process_) return Error{"expected no app running (quit it first), saw one running"};
  launched_once_ = true;
  // The cursor has to go back to 0 together with the lines; past the end of the list, it would
  // make the count of unread lines in `until_failed` wrap around.
  log_lines_.clear();
  log_cursor_ = 0;
  shares_.clear();
  resolved_.clear();
  part_lookup_ = {};
  // Only the panel's progress is forgotten; whether autochoose is on, its role and its delay stay
  // in force for the new process.
  auto_.panel = {};
  auto_.chosen = false;

  auto preferences = std::make_unique<ForwardingPreferences>(
      store_, [this](std::string_view key, std::string_view value, bool committed) {
        trace_.write(committed ? "pref" : "pref-failed", escape(key) + " " + std::string(value));
      });
  // Taken before the pointer is moved into the platform, for `end_process` to close the
  // preferences later.
  ForwardingPreferences* preferences_view = preferences.get();

  PlatformEvents events;
  // Copied into each callback below. Events raised during teardown are dropped by the `ending_`
  // check.
  auto record = [this](std::string_view kind, const std::string& detail) {
    if (!ending_) trace_.write(kind, detail);
  };
  events.analytics = [record](std::string_view name) {
    record("event", "analytics " + escape(name));
  };
  events.attribution = [record](std::string_view name,
                                const std::map<std::string, std::string>& p) {
    record("event", "attribution " + attribution_detail(name, p));
  };
  events.link = [record](std::string_view url) { record("link", escape(url)); };
  events.vibrate = [record] { record("vibrate", {}); };
  events.pack_updated = [record](std::string_view pack) {
    record("pack-updated", std::string(pack));
  };
  // The raw text is kept for `expect share`, while the trace gets the escaped one.
  events.share = [this, record](std::string_view text) {
    if (!ending_) shares_.emplace_back(text);
    record("share", escape(text));
  };

  ProcessPlatform made =
      options_.host.make_platform
          ? options_.host.make_platform(settings_, content_, std::move(preferences),
                                        std::move(events))
          : make_process_platform(settings_, content_, std::move(preferences), std::move(events));
  for (const auto& [pack, count] : queued_failures_)
    made.controls->fail_next_retrievals(pack, count);
  // Handed over once, before the engine exists, so the second launch after a `packs fail` does not
  // fail again.
  queued_failures_.clear();

  auto process = std::make_unique<Process>();
  process->engine = std::make_unique<engine::Engine>(
      std::move(made.platform),
      options_.host.make_clock ? options_.host.make_clock()
                               : std::make_unique<engine::FixedClock>(1.0 / options_.fps),
      options_.seed);
  process->controls = std::move(made.controls);
  process->preferences = preferences_view;
  process_ = std::move(process);
  engine::Engine& engine = *process_->engine;
  // Attached before the scenes are registered and loaded, so log lines from that work can already
  // be found by `until log`.
  process_->trace = std::make_unique<EngineTrace>(
      engine, trace_, [this](std::string_view line) { log_lines_.emplace_back(line); });

  trace_.write("launch");
  game::register_scenes(engine, content_.scene);
  if (options_.host.on_launch) options_.host.on_launch(engine);
  // No frame is stepped here: `pending_` stays empty, and the first frame comes with the next
  // command that waits.
  engine.scenes().load_scene(game::kBootScene);
  return {};
}

Simulator::Held Simulator::quit() {
  TRY(running("quit"));
  // The process ends here: nothing of its teardown reaches the trace or the store, as with
  // a process the system stops.
  const double lived = process_->engine->time();
  // The engine's time was read above because the engine is gone after this. It is added to
  // `elapsed_before_` only afterwards, since `now` would otherwise count it twice while the
  // process lives. After 30 s of earlier processes and 12.5 s of this one, the quit line is
  // stamped 42.5.
  end_process();
  elapsed_before_ += lived;
  auto_.panel = {};
  auto_.chosen = false;
  trace_.write("quit");
  return {};
}

Simulator::Held Simulator::wait(double seconds) {
  if (!process_) {
    // The device is off: time passes (once there is a first launch to count from).
    if (launched_once_) elapsed_before_ += seconds;
    return {};
  }
  // With a real clock a frame has no fixed length, so the wait is measured in engine time rather
  // than counted in frames.
  if (options_.host.real_time) {
    wait_seconds(seconds);
  } else {
    wait_frames(frames_for(seconds));
  }
  return {};
}

Simulator::Held Simulator::until(const Command& c) {
  TRY(running("until"));
  // Rounded up, so the limit is not shorter than asked: 2.01 s at 60 fps is 120.6, hence 121
  // frames. The small subtraction keeps floating-point noise from adding a frame: 6.0000001 gives
  // 6, not 7.
  const long limit = static_cast<long>(std::ceil(c.seconds * options_.fps - 1e-6));
  // Log lines are searched from just after the last line looked at in an earlier frame.
  auto searched = std::make_shared<std::size_t>(log_cursor_);
  // `c` is held by reference into `script_`, which stays unchanged while the command is pending;
  // `begin` drops the pending command when it replaces the script. `searched` is shared because
  // this function is copied, into `expired` and into the pending state, and the copies must agree
  // on the position.
  auto holds = [this, &c, searched]() -> engine::Result<bool> {
    if (c.kind == CommandKind::UntilLog) {
      for (std::size_t i = *searched; i < log_lines_.size(); ++i) {
        if (log_lines_[i].find(c.text) != std::string::npos) {
          // Moves past the match, so the same line cannot satisfy a later `until log`. A match at
          // index 4 makes the next search start at 5.
          log_cursor_ = i + 1;
          return true;
        }
      }
      *searched = log_lines_.size();
      return false;
    }
    engine::GameObject* object = TRY(resolve_optional(c.path));
    // A missing object satisfies neither form: `until inactive` waits for an object that exists
    // and is inactive.
    return object && object->active_in_hierarchy() == (c.kind == CommandKind::UntilActive);
  };
  auto expired = [this, &c, holds, real_time = options_.host.real_time]() -> Held {
    // On a real clock the condition has one more look once the time is up.
    if (real_time && TRY(holds())) return {};
    return until_failed(c);
  };
  if (options_.host.real_time) {
    wait_seconds(c.seconds, holds, expired);
  } else {
    wait_frames(limit, holds, expired);
  }
  return {};
}

Simulator::Held Simulator::until_failed(const Command& c) {
  // What the last frame showed, for the message.
  std::string seen;
  if (c.kind == CommandKind::UntilLog) {
    // A count above 0 also means the list is not empty, which the call to `back()` below relies
    // on.
    std::size_t others = log_lines_.size() - log_cursor_;
    seen = others == 0
               ? "no log line"
               : std::to_string(others) + " other line(s), the last " + quoted(log_lines_.back());
  } else if (engine::GameObject* object = TRY(resolve_optional(c.path))) {
    seen = object->active_in_hierarchy() ? "it active" : describe_inactive(*object);
  } else {
    seen = "no object whose path ends with " + c.path;
  }
  std::string what = c.kind == CommandKind::UntilLog ? "a log line containing " + quoted(c.text)
                     : c.kind == CommandKind::UntilActive ? c.path + " to become active"
                                                          : c.path + " to become inactive";
  return Error{"expected " + what + " within " + seconds_text(c.seconds) + ", saw " + seen};
}

Simulator::Held Simulator::tap(const std::string& path) {
  TRY(running("tap"));
  TRY(tap_object(*TRY(resolve(path)), path));
  // Runs one frame, so that the posted press and release are taken up before the next command
  // looks at the scene.
  wait_frames(1);
  return {};
}

Simulator::Held Simulator::choose(ChoiceRole role) {
  TRY(running("choose"));
  Panel panel = TRY(active_choice_panel());
  if (!panel.object) return Error{"expected a choice panel on screen, saw none"};
  // The index is the button's place among the panel's children. Index 2 exists on the three-choice
  // panel only; on the other, `tap_button` reports the missing button.
  int index = role == ChoiceRole::Right ? 0 : role == ChoiceRole::Wrong ? 1 : 2;
  TRY(tap_button(panel, index, ""));
  wait_frames(1);
  return {};
}

Simulator::Held Simulator::expect_pref(const Command& c) const {
  std::string seen;
  bool matches = false;
  // The stored type decides how the expected text is read: the first getter that gives a value
  // picks the parser, and text that does not parse never matches.
  if (auto i = store_.get_int(c.key)) {
    seen = std::to_string(*i);
    auto want = parse_int32(c.text);
    matches = want && *want == *i;
  } else if (auto f = store_.get_float(c.key)) {
    seen = format_float(*f);
    auto want = parse_float(c.text);
    // Exact comparison, with no tolerance.
    matches = want && *want == *f;
  } else if (auto s = store_.get_string(c.key)) {
    // The quotes keep `seen` non-empty even for a stored empty string, which matters because an
    // empty `seen` stands for "no value" below.
    seen = quoted(*s);
    matches = *s == c.text;
  }
  if (c.kind == CommandKind::ExpectNoPref) {
    if (!seen.empty()) return Error{"expected no pref " + c.key + ", saw " + seen};
    return {};
  }
  if (seen.empty()) seen = "no value";
  if (!matches) return Error{"expected pref " + c.key + " to be " + c.text + ", saw " + seen};
  return {};
}

Simulator::Held Simulator::expect_active(const Command& c) {
  TRY(running("expect"));
  // The object has to exist for both forms: `expect inactive` fails on a path that matches
  // nothing.
  engine::GameObject& object = *TRY(resolve(c.path));
  bool want = c.kind == CommandKind::ExpectActive;
  bool active = object.active_in_hierarchy();
  if (active != want) {
    return Error{"expected " + c.path + (want ? " active" : " inactive") + ", saw " +
                 (active ? std::string("it active") : describe_inactive(object))};
  }
  return {};
}

Simulator::Held Simulator::expect_text(const Command& c) {
  TRY(running("expect text"));
  engine::GameObject& object = *TRY(resolve(c.path));
  const auto* text = object.get_component_in_children<engine::Text>();
  if (!text) return Error{"expected a text on " + c.path + ", saw an object with no Text"};
  // The whole text has to be equal, unlike the log and share checks, which look for a part of it.
  if (text->text() != c.text) {
    return Error{"expected the text of " + c.path + " to be " + quoted(c.text) + ", saw " +
                 quoted(text->text())};
  }
  return {};
}

Simulator::Held Simulator::expect_share(const Command& c) const {
  TRY(running("expect share"));
  // A match uses nothing up, so two `expect share` commands may be satisfied by the same text.
  for (const auto& text : shares_) {
    if (text.find(c.text) != std::string::npos) return {};
  }
  return Error{
      "expected a share containing " + quoted(c.text) + " since the launch, saw " +
      (shares_.empty() ? std::string("no share") : std::to_string(shares_.size()) + " without it")};
}

// [SECTION] Frames and time ---------------------------------------------------------------

Simulator::Held Simulator::step() {
  // Runs before the host's hook and the engine, so the frame about to be stepped sees the packs as
  // settled.
  process_->controls->settle_packs();
  if (options_.host.before_frame && !options_.host.before_frame(*process_->engine))
    return Error{"expected the window open, saw it closed"};
  process_->engine->step();
  if (options_.host.after_frame) options_.host.after_frame(*process_->engine);
  // Comes after the frame, so a tap it posts is left for the next one. A failure here fails
  // whatever command is waiting at the time.
  return run_autochoose();
}

long Simulator::frames_for(double seconds) const {
  // To the nearest frame: 0.51 s at 60 fps is 30.6, hence 31 frames, and 0.005 s is 0.3, hence
  // none.
  return std::lround(seconds * options_.fps);
}

// Only records the wait, with `stepped` back at 0; the frames themselves are stepped by `advance`
// through `continue_pending`.
void Simulator::wait_frames(long frames, std::function<engine::Result<bool>()> holds,
                            std::function<Held()> expired) {
  pending_ = Pending{};
  pending_->frames = frames;
  pending_->holds = std::move(holds);
  pending_->expired = std::move(expired);
}

void Simulator::wait_seconds(double seconds, std::function<engine::Result<bool>()> holds,
                             std::function<Held()> expired) {
  // Has to come first, since it replaces `pending_` with a fresh value and would undo the fields
  // set below.
  wait_frames(0, std::move(holds), std::move(expired));
  pending_->by_time = true;
  pending_->seconds = seconds;
  // Engine time, which starts anew with each process, and not `now`; `continue_pending` subtracts
  // it from the same clock.
  pending_->start = process_->engine->time();
}

std::optional<Simulator::Held> Simulator::continue_pending() {
  Pending& p = *pending_;
  // The condition comes before the limit, so it is also checked after the last frame: a limit of 3
  // frames gives four looks, after 0, 1, 2 and 3 frames.
  if (p.holds) {
    engine::Result<bool> held = p.holds();
    if (!held) return Held{held.release_error()};
    if (*held) return Held{};
  }
  // The epsilon lets a time that falls short of the limit by rounding alone count as reached,
  // instead of costing another frame.
  const bool limit = p.by_time
                         ? process_->engine->time() - p.start + engine::kTimeEpsilon >= p.seconds
                         : p.stepped >= p.frames;
  if (limit) return p.expired ? p.expired() : Held{};
  ++p.stepped;
  if (Held stepped = step(); !stepped) return stepped;
  return std::nullopt;
}

double Simulator::now() const {
  return elapsed_before_ + (process_ ? process_->engine->time() : 0.0);
}

// [SECTION] Helpers -----------------------------------------------------------------------

Simulator::Held Simulator::running(std::string_view what) const {
  if (!process_)
    return Error{"expected a running app for '" + std::string(what) + "' (launch first), saw none"};
  return {};
}

Simulator::Held Simulator::synthetic_packs_only(std::string_view what) const {
  if (!options_.packs_source.empty())
    return Error{"expected the synthetic packs for '" + std::string(what) +
                 "', saw the real pack delivery (--packs " + options_.packs_source + ")"};
  return {};
}

engine::Result<engine::GameObject*> Simulator::resolve_optional(const std::string& path) {
  const engine::Engine& engine = *process_->engine;
  Resolved& resolved = resolved_[path];
  // `done` tells a path that was looked up and matched nothing from one never looked up, so an
  // empty result is cached too.
  if (!resolved.done || resolved.version != engine.structure_version()) {
    resolved.found.clear();
    for (auto* object : engine.find_by_path_tail(path)) resolved.found.emplace_back(object);
    resolved.done = true;
    resolved.version = engine.structure_version();
  }
  // Cached references may have gone empty since the lookup; only live objects count towards "none"
  // or "several".
  std::vector<engine::GameObject*> found;
  for (const auto& ref : resolved.found) {
    if (ref) found.push_back(ref.get());
  }
  if (found.size() > 1) {
    std::string names;
    for (const auto* object : found) names += (names.empty() ? "" : ", ") + object->path();
    return Error{"expected one object whose path ends with " + path + ", saw " +
                 std::to_string(found.size()) + ": " + names};
  }
  return found.empty() ? nullptr : found.front();
}

engine::Result<engine::GameObject*> Simulator::resolve(const std::string& path) {
  engine::GameObject* object = TRY(resolve_optional(path));
  if (!object) return Error{"expected an object whose path ends with " + path + ", saw no object"};
  return object;
}

engine::Result<Simulator::Panel> Simulator::active_choice_panel() {
  // The panels are the part controller's members, wherever the scene puts them.
  const engine::Engine& engine = *process_->engine;
  if (!part_lookup_.done || part_lookup_.version != engine.structure_version()) {
    part_lookup_.part = {};
    for (engine::GameObject* root : engine.roots()) {
      // The first one found, in the order of the roots, is used.
      if (auto* part = root->get_component_in_children<game::partctrl>()) {
        part_lookup_.part = engine::Ref<engine::Component>(part);
        break;
      }
    }
    part_lookup_.done = true;
    part_lookup_.version = engine.structure_version();
  }
  // The cast holds because the reference is only ever filled from a `partctrl` above, or left
  // empty, which gives null here.
  const auto* part = static_cast<const game::partctrl*>(part_lookup_.part.get());
  if (!part) return Panel{};
  const bool two = part->s1 && part->s1->active_in_hierarchy();
  const bool three = part->s2 && part->s2->active_in_hierarchy();
  // An error rather than a pick: `choose` reports it, while autochoose passes over it and looks
  // again after the next frame.
  if (two && three) {
    return Error{"expected one choice panel on screen, saw " + part->s1->path() + " and " +
                 part->s2->path()};
  }
  if (two) return Panel{part->s1.get(), 2};
  if (three) return Panel{part->s2.get(), 3};
  return Panel{};
}

engine::Result<engine::Vec2> Simulator::touch_point(engine::GameObject& object,
                                                    const std::string& name) {
  if (!object.active_in_hierarchy())
    return engine::Error{"expected " + name + " on screen, saw " + describe_inactive(object)};
  auto rect = engine::screen_rect(object);
  if (!rect) return engine::Error{"expected " + name + " under a canvas, saw no screen rectangle"};
  const engine::Vec2 centre = rect->center();
  const engine::Vec2 size = engine::screen_size(*process_->engine);
  // The edges count as on screen. Writing it as a negated "inside" test also rejects a centre that
  // is not a number, since every comparison with NaN is false.
  if (!(centre.x >= 0 && centre.y >= 0 && centre.x <= size.x && centre.y <= size.y)) {
    return engine::Error{"expected " + name + " on screen, saw its centre at " +
                         point_text(centre) + ", off the " + std::to_string(std::lround(size.x)) +
                         "x" + std::to_string(std::lround(size.y)) + " screen"};
  }
  return centre;
}

Simulator::Held Simulator::tap_object(engine::GameObject& object, const std::string& name) {
  engine::Vec2 centre = TRY(touch_point(object, name));
  engine::Engine& engine = *process_->engine;
  // Both events are posted with no frame stepped between them. The caller sees to it that a frame
  // follows.
  engine.post_pointer({engine::PointerEvent::Kind::Press, centre, 0});
  engine.post_pointer({engine::PointerEvent::Kind::Release, centre, 0});
  return {};
}

// Chooses on a panel `delay` seconds after it opened; once per showing of the panel.
Simulator::Held Simulator::run_autochoose() {
  if (!auto_.on || !process_) return {};
  engine::Result<Panel> shown = active_choice_panel();
  if (!shown) return {};  // two panels at once: wait until the scene settles
  const Panel panel = *shown;
  // Forgetting the panel once none is shown makes the same object count as new when it opens
  // again.
  if (!panel.object) {
    auto_.panel = {};
    auto_.chosen = false;
    return {};
  }
  if (auto_.panel.get() != panel.object) {
    auto_.panel = engine::Ref<engine::GameObject>(panel.object);
    // Measured with `now` from the first frame that showed the panel: seen at 10.0 with a delay of
    // 1, it is tapped after the first frame at which `now` reaches 11.0.
    auto_.due = now() + auto_.delay;
    auto_.chosen = false;
  }
  if (auto_.chosen || now() + engine::kTimeEpsilon < auto_.due) return {};
  // Set before the tap, so each showing gets one attempt, whether or not the tap succeeds.
  auto_.chosen = true;
  int index = auto_.role == ChoiceRole::Right ? 0 : 1;
  // Drawn only for the random role, so other roles leave the stream of choices where it was.
  if (auto_.role == ChoiceRole::Random) index = choice_random_.range(0, panel.buttons);
  return tap_button(panel, index, "autochoose: ");
}

// Taps the picture (child 0) of button `index` (child `index`) of a choice panel.
Simulator::Held Simulator::tap_button(const Panel& panel, int index, std::string_view who) {
  engine::GameObject& object = *panel.object;
  const auto i = static_cast<std::size_t>(index);
  // The button count is checked first, then that the child and its picture exist, because `child`
  // is called on both below.
  if (index >= panel.buttons || i >= object.child_count() || object.child(i).child_count() == 0) {
    // `index` has to lie between 0 and 2 for this lookup; the callers pass nothing outside the
    // three roles.
    const char* roles[] = {"right", "wrong", "wrong2"};
    return Error{std::string(who) + "expected a " + roles[index] + " button on the panel " +
                 object.path() + ", saw a panel of " + std::to_string(panel.buttons) + " choices"};
  }
  engine::GameObject& picture = object.child(i).child(0);
  return tap_object(picture, std::string(who) + picture.path());
}

}  // namespace sim
