#pragma once

// The names a component's interface needs of tasks, without their machinery: the handle
// of a started task and the task types, declared. A header that only declares tasks (a
// member `Task f();`, a `TaskGroup`) includes this one; a file that writes, starts or
// awaits a coroutine includes engine/task.h, so that a change to the coroutine machinery
// rebuilds those files and not every file that sees a component.

#include <cstdint>

namespace engine {

// Identifies a started task; stale once the task has ended.
struct TaskHandle {
  std::uint32_t slot = UINT32_MAX;
  std::uint32_t generation = 0;
  friend bool operator==(TaskHandle, TaskHandle) = default;
};

// A task; `T` is what it gives the task that awaits it (defined in engine/task.h).
template <typename T>
class BasicTask;
using Task = BasicTask<void>;
template <typename T>
using TaskOf = BasicTask<T>;

}  // namespace engine
