/*
 * Plays one named clip at a time, choosing it by transitions over bool parameters or by a direct
 * play call, then fires the clip's timed events and poses through its sample function. Entering a
 * state resets the clock and poses time 0 at once, but its start events wait for the next update.
 * An update takes at most one transition, fires pending start events, advances time and then
 * samples. Event actions and posing code may call back into the animator, so the code holds shared
 * copies of what it calls and gives up the update when the state was entered anew or the animator
 * stopped being active.
 */
#include "engine/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/game_object.h"

namespace engine {

namespace {

// Passes of a looping clip fired in one update; a frame longer than this many passes
// skips the rest rather than firing their events in a burst.
constexpr int kMaxPassesPerUpdate = 64;

// The name getters return a reference, so the "no state" answer needs storage that outlives the
// call.
const std::string kNoState;

}  // namespace

// --- Building ----------------------------------------------------------------------------

void Animator::add_state(std::string name, AnimationClip clip) {
  // Written as a negated comparison so that a NaN duration is also replaced by 0.
  if (!(clip.duration >= 0)) {
    log("Animator on " + game_object().path() + ": state \"" + name +
        "\" has a negative duration; using 0");
    clip.duration = 0;
  }
  for (auto& event : clip.events) {
    if (event.time < 0 || event.time > clip.duration) {
      log("Animator on " + game_object().path() + ": an event of state \"" + name + "\" at " +
          std::to_string(event.time) + " s lies outside its clip; it fires at the nearest end");
      event.time = std::clamp(event.time, 0.0, clip.duration);
    }
  }
  // fire_events walks the list by index, so the order here is the firing order; a stable sort
  // keeps events with equal times in the order given.
  std::stable_sort(
      clip.events.begin(), clip.events.end(),
      [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });

  Sample sample = take_sample(clip);
  // Replacing a clip leaves current_ and time_ alone, so a state that is playing goes on from the
  // same time with the new clip.
  if (int existing = find_state(name); existing >= 0) {
    states_[existing].clip = std::move(clip);
    states_[existing].sample = std::move(sample);
    return;
  }
  states_.push_back({std::move(name), std::move(clip), std::move(sample)});
  if (default_ < 0) default_ = static_cast<int>(states_.size()) - 1;
  if (current_ < 0) {
    // The animator may already be running (states added after it was enabled).
    if (is_active_and_enabled()) {
      enter(default_);
    } else {
      current_ = default_;
    }
  }
}

// Changes only where the next enable begins; the current state plays on.
void Animator::set_default_state(std::string_view name) {
  int state = find_state(name);
  if (state < 0) {
    log("Animator on " + game_object().path() + ": no state \"" + std::string(name) +
        "\" to make the default");
    return;
  }
  default_ = state;
}

const std::string& Animator::default_state() const {
  return default_ >= 0 ? states_[default_].name : kNoState;
}

bool Animator::has_state(std::string_view name) const {
  return find_state(name) >= 0;
}

void Animator::add_bool(std::string name, bool value) {
  parameters_[std::move(name)] = value;
}

void Animator::add_transition(std::string from, std::string to, std::string parameter, bool value) {
  // Keeps a value that is already set, and guarantees that the lookup with at() in take_transition
  // finds the parameter.
  parameters_.try_emplace(parameter, false);
  transitions_.push_back({std::move(from), std::move(to), std::move(parameter), value});
}

void Animator::add_any_state_transition(std::string to, std::string parameter, bool value) {
  parameters_.try_emplace(parameter, false);
  transitions_.push_back({std::nullopt, std::move(to), std::move(parameter), value});
}

void Animator::add_exit_transition(std::string from, std::string to) {
  // An empty parameter name marks a transition that waits for finished_ instead of a bool.
  transitions_.push_back({std::move(from), std::move(to), std::string(), false});
}

// --- Playing -----------------------------------------------------------------------------

void Animator::set_bool(std::string_view name, bool value) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) {
    log("Animator on " + game_object().path() + ": no parameter \"" + std::string(name) + "\"");
    return;
  }
  it->second = value;
}

bool Animator::get_bool(std::string_view name) const {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) {
    log("Animator on " + game_object().path() + ": no parameter \"" + std::string(name) + "\"");
    return false;
  }
  return it->second;
}

// Playing the current state again restarts it from time 0.
void Animator::play(std::string_view state) {
  int index = find_state(state);
  if (index < 0) {
    log("Animator on " + game_object().path() + ": no state \"" + std::string(state) +
        "\" to play");
    return;
  }
  enter(index);
}

const std::string& Animator::current_state() const {
  return current_ >= 0 ? states_[current_].name : kNoState;
}

// --- Running -----------------------------------------------------------------------------

int Animator::find_state(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (states_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The new entries_ value is what tells a fire_events call in progress that its state was left or
// restarted.
void Animator::enter(int state) {
  current_ = state;
  time_ = 0;
  start_pending_ = true;
  finished_ = false;
  entered_frame_ = engine().frame_count();
  ++entries_;
  // Held for the call: posing code may add states.
  if (Sample sample = states_[state].sample) (*sample)(0);
}

void Animator::on_enable() {
  if (states_.empty()) return;
  enter(default_ >= 0 ? default_ : 0);
}

void Animator::update() {
  if (current_ < 0) return;
  take_transition();
  if (start_pending_) {
    start_pending_ = false;
    // On an early return nothing is sampled here: a newly entered state was already posed by
    // enter.
    if (!fire_events(0, 0, true)) return;
  }
  // A state entered during this frame starts counting from the next one.
  if (entered_frame_ < engine().frame_count()) {
    if (!advance(delta_time())) return;
  }
  if (Sample sample = states_[current_].sample) (*sample)(time_);
}

// Moves the function into shared ownership, so a caller's copy keeps it alive while it runs even
// if it replaces its own state. The moved-from member is then cleared, since its content is
// otherwise unspecified.
Animator::Sample Animator::take_sample(AnimationClip& clip) {
  if (!clip.sample) return nullptr;
  auto sample = std::make_shared<const std::function<void(double)>>(std::move(clip.sample));
  clip.sample = nullptr;
  return sample;
}

bool Animator::take_transition() {
  const std::string& name = states_[current_].name;
  // Transitions from any state are looked at first.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Transition& t : transitions_) {
      bool any_state = !t.from.has_value();
      if (any_state != (pass == 0)) continue;
      // A transition from any state is skipped when its target is already current; otherwise a
      // parameter that stays set would restart that state on every update.
      if (any_state ? t.to == name : *t.from != name) continue;
      bool holds = t.parameter.empty() ? finished_ : parameters_.at(t.parameter) == t.value;
      if (!holds) continue;
      int target = find_state(t.to);
      if (target < 0) {
        log("Animator on " + game_object().path() + ": transition to unknown state \"" + t.to +
            "\" skipped");
        continue;
      }
      enter(target);
      return true;
    }
  }
  return false;
}

// Compares the entry count rather than the state index, so re-entering the same state is noticed
// too.
bool Animator::still_here(std::uint64_t entry) const {
  return alive() && is_active_and_enabled() && entries_ == entry;
}

// Fires events in the range (from, to], widened by the epsilon at the end. Those at time 0 fire
// only with include_start, so none fires twice when a pass begins. Returns false when an action
// ended this entry, and the caller must then stop working on it.
bool Animator::fire_events(double from, double to, bool include_start) {
  const std::uint64_t entry = entries_;
  // By index, re-reading the state each time: an action may add states.
  for (std::size_t i = 0; i < states_[current_].clip.events.size(); ++i) {
    const AnimationEvent& event = states_[current_].clip.events[i];
    bool at_start = include_start && event.time <= kTimeEpsilon;
    bool crossed = event.time > from + kTimeEpsilon && event.time <= to + kTimeEpsilon;
    if (!at_start && !crossed) continue;
    auto action = event.action;  // a copy: the action may replace this state's clip
    if (action) action();
    if (!still_here(entry)) return false;
  }
  return true;
}

bool Animator::advance(double delta) {
  const double duration = states_[current_].clip.duration;
  const bool loop = states_[current_].clip.loop;
  // With no length, every event sits at 0 and fires as a start event; looping here would never use
  // up the delta.
  if (duration <= 0) {
    finished_ = true;
    return true;
  }
  // time_ stays at the duration, so update keeps sampling the final pose.
  if (finished_ && !loop) return true;

  double from = time_;
  double to = time_ + delta;
  for (int pass = 0;; ++pass) {
    if (to + kTimeEpsilon < duration) {
      time_ = to;
      return fire_events(from, to, false);
    }
    // This pass ends within the update.
    time_ = duration;
    if (!fire_events(from, duration, false)) return false;
    // Set for looping clips as well, so an exit transition can leave a loop after its first full
    // pass, at the next update.
    finished_ = true;
    if (!loop) return true;
    // A time within the epsilon below the end counts as the end, which could make the remainder
    // slightly negative.
    to = std::max(0.0, to - duration);
    // Drops whole passes but keeps the position in the clip: with a duration of 1, a remainder of
    // 36.25 becomes 0.25.
    if (pass >= kMaxPassesPerUpdate) to = std::fmod(to, duration);
    from = 0;
    time_ = 0;
    if (!fire_events(0, 0, true)) return false;
  }
}

}  // namespace engine
