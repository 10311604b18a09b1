#pragma once

// A set of tasks one component started for one purpose, ended together.
//
//   engine::TaskGroup start_tasks_{*this};   // a member of the owning component
//   start_tasks_.stop_all();                 // the start it served is over
//   start_tasks_.start(download());
//
// The tasks belong to the owner as any other (they end with its object's activity); the
// group only knows which of them to stop. A task of the group may stop the group, itself
// included: it finishes its current step, then ends. A task that waits again instead of
// handing over to a successor task keeps a group's count at what it started.

#include <cstddef>
#include <vector>

#include "engine/object.h"
#include "engine/task_handle.h"

namespace engine {

class Component;

class TaskGroup {
 public:
  explicit TaskGroup(Component& owner);
  ~TaskGroup();
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;

  // Starts `task` on the owner (see Component::start_task) as a member of this group.
  TaskHandle start(Task task);
  // Ends every task of the group; one that is running ends when its step returns.
  void stop_all();
  // Tasks of the group that have not ended.
  std::size_t size() const;

 private:
  Ref<Component> owner_;  // empty once the owner is destroyed: its tasks are over
  std::vector<TaskHandle> handles_;
};

}  // namespace engine
