/*
 * Gives components their link to the engine: most methods reach it through the owning object and
 * hand the work to its task scheduler, delayed-call queue, clock or log. What is kept here are the
 * guards on the component's own state, such as destroyed, enabled or active in the hierarchy, that
 * decide whether a request goes through.
 */
#include "engine/component.h"

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/invoke_queue.h"
#include "engine/observer.h"
#include "engine/task_scheduler.h"

namespace engine {

Component::~Component() {
  // Normally released when destroyed; this covers a component freed with its engine.
  if (object_ && !destroyed_) object_->engine().release_component(*this);
}

// Needs an owning object, since the pointer is not checked.
Engine& Component::engine() const {
  return object_->engine();
}

void Component::set_enabled(bool enabled) {
  if (enabled == enabled_ || destroyed_) return;
  enabled_ = enabled;
  if (object_) object_->mark_layout_dirty();
  // While the engine is building, only the flag and the layout mark change. Afterwards observers
  // hear of the change even on an inactive object, but the engine enables or disables the
  // component only when the object is active in the hierarchy.
  if (!object_ || engine().building()) return;
  for (auto* observer : engine().observers()) observer->on_set_enabled(*this, enabled);
  if (!object_->active_in_hierarchy()) return;
  if (enabled) {
    engine().enable_component(*this);
  } else {
    engine().disable_component(*this);
  }
}

bool Component::is_active_and_enabled() const {
  return object_ && enabled_ && !destroyed_ && object_->active_in_hierarchy();
}

void Component::destroy() {
  engine().destroy(*this);
}

TaskHandle Component::start_task(Task task) {
  if (destroyed_ || !object_ || !object_->active_in_hierarchy()) {
    log("a task cannot start on '" + (object_ ? object_->path() : std::string("?")) +
        "': the object is inactive");
    return {};
  }
  return engine().tasks().start(*this, std::move(task), engine().time());
}

void Component::stop_task(TaskHandle handle) {
  engine().tasks().stop(handle);
}

void Component::stop_all_tasks() {
  // Works on a copy, so the loop stays valid if stopping a task changes tasks_. The latest entry
  // is stopped first.
  auto handles = tasks_;
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) engine().tasks().stop(*it);
}

std::size_t Component::running_task_count() const {
  std::size_t n = 0;
  // Asks the scheduler about each handle, so one listed here that no longer runs is not counted.
  for (TaskHandle h : tasks_) n += engine().tasks().running(h) ? 1 : 0;
  return n;
}

void Component::invoke(std::string_view name, double delay, std::function<void()> fn) {
  // Only destruction blocks a delayed call; an inactive object can still schedule one, unlike
  // start_task.
  if (destroyed_) return;
  engine().invokes().schedule(*this, name, engine().time(), delay, std::move(fn));
}

void Component::cancel_invoke(std::string_view name) {
  engine().invokes().cancel(*this, name);
}

void Component::cancel_invoke() {
  engine().invokes().cancel_all(*this);
}

bool Component::is_invoking(std::string_view name) const {
  return engine().invokes().pending(*this, name);
}

bool Component::is_invoking() const {
  return engine().invokes().pending(*this);
}

void Component::log(std::string_view text) const {
  engine().log(text);
}

double Component::time() const {
  return engine().time();
}

float Component::delta_time() const {
  return engine().delta_time();
}

}  // namespace engine
