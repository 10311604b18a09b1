#pragma once

// A small state machine of timed clips.
//
// Each state plays one clip: a duration, a loop flag, events at given clip times that
// call game operations, and an optional `sample` that poses the object at the clip time.
// Transitions move from a state (or from any state) to another when a bool parameter has
// a given value, or when the state's clip has played to its end.
//
// Time: the clip time advances in `update` by the engine's frame time while the animator
// is enabled and its object active; a state entered during a frame starts counting from
// the next frame. Events fire from `update`, once per pass of the clip, in the frame in
// which the clip time reaches them; an event at time 0 fires in the first update after
// the state is entered (every pass, for a looping clip). Whenever the animator becomes
// enabled and active again it restarts from its default state; parameters keep their
// values.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace engine {

struct AnimationEvent {
  double time = 0;  // seconds into the clip
  std::function<void()> action;
};

struct AnimationClip {
  double duration = 0;  // seconds
  bool loop = false;
  std::vector<AnimationEvent> events;
  // Called with the clip time after each update and on entering the state.
  std::function<void(double time)> sample;
};

class Animator final : public Component {
 public:
  // --- Building -----------------------------------------------------------------------
  // The first state added is the default state until another is chosen.
  void add_state(std::string name, AnimationClip clip);
  void set_default_state(std::string_view name);
  const std::string& default_state() const;
  bool has_state(std::string_view name) const;

  void add_bool(std::string name, bool value = false);
  // Parameters named by transitions are declared (false) if they are not yet.
  void add_transition(std::string from, std::string to, std::string parameter, bool value);
  void add_any_state_transition(std::string to, std::string parameter, bool value);
  // Leaves `from` once its clip has played to its end (a looping clip: one whole pass).
  void add_exit_transition(std::string from, std::string to);

  // --- Playing ------------------------------------------------------------------------
  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;
  // Enters `state` from its start (also when it is the current state).
  void play(std::string_view state);
  // Empty before any state is added.
  const std::string& current_state() const;
  double state_time() const { return time_; }

 protected:
  void on_enable() override;
  void update() override;

 private:
  // The clip's `sample` is held apart, shared: posing code may replace the state's clip or
  // add states while it runs, and a shared hold keeps it alive for that call without a copy
  // of the function (and of what it captured) every frame.
  using Sample = std::shared_ptr<const std::function<void(double time)>>;
  struct State {
    std::string name;
    AnimationClip clip;  // without its sample
    Sample sample;       // null when the clip has none
  };
  static Sample take_sample(AnimationClip& clip);
  struct Transition {
    std::optional<std::string> from;  // empty: any state
    std::string to;
    std::string parameter;  // empty: at the end of the clip
    bool value = false;
  };

  int find_state(std::string_view name) const;
  void enter(int state);
  // Takes the first transition that applies; true if one was taken.
  bool take_transition();
  // Fires the current clip's events with times in (from, to]; events at 0 when
  // `include_start`. False if an event left the animator stopped, disabled or elsewhere.
  bool fire_events(double from, double to, bool include_start);
  bool advance(double delta);
  bool still_here(std::uint64_t entry) const;

  std::vector<State> states_;
  std::vector<Transition> transitions_;
  std::map<std::string, bool, std::less<>> parameters_;
  int default_ = -1;
  int current_ = -1;
  double time_ = 0;
  bool start_pending_ = false;  // events at time 0 not fired yet
  bool finished_ = false;       // the clip has played to its end (once)
  std::int64_t entered_frame_ = -1;
  std::uint64_t entries_ = 0;  // counts entries, so event loops notice a state change
};

}  // namespace engine
