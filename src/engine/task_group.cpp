#include "engine/task_group.h"

#include <algorithm>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/task_scheduler.h"

namespace engine {

TaskGroup::TaskGroup(Component& owner) : owner_(owner) {}

TaskGroup::~TaskGroup() {
  stop_all();
}

TaskHandle TaskGroup::start(Task task) {
  Component* owner = owner_.get();
  if (!owner) return {};
  // Ended tasks leave stale handles; drop them so a long-lived group stays small.
  auto& scheduler = owner->engine().tasks();
  std::erase_if(handles_, [&](TaskHandle h) { return !scheduler.running(h); });
  TaskHandle handle = owner->start_task(std::move(task));
  if (scheduler.running(handle)) handles_.push_back(handle);
  return handle;
}

void TaskGroup::stop_all() {
  auto handles = std::move(handles_);
  handles_.clear();
  Component* owner = owner_.get();
  if (!owner) return;
  // Newest first, as a component stops its own tasks.
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) owner->stop_task(*it);
}

std::size_t TaskGroup::size() const {
  Component* owner = owner_.get();
  if (!owner) return 0;
  auto& scheduler = owner->engine().tasks();
  return static_cast<std::size_t>(std::count_if(
      handles_.begin(), handles_.end(), [&](TaskHandle h) { return scheduler.running(h); }));
}

}  // namespace engine
