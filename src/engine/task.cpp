#include "engine/task.h"

#include "engine/task_scheduler.h"

namespace engine {

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  // A nested task hands control straight back to the task that awaited it.
  if (auto next = h.promise().continuation) {
    set_current(h.promise().record, next);
    return next;
  }
  return std::noop_coroutine();
}

void Task::await_resume() {
  if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void Task::set_current(TaskRecord* record, std::coroutine_handle<> h) noexcept {
  if (record) record->current = h;
}

namespace detail {
void set_wait(TaskRecord* record, TaskWait wait) {
  if (!record) return;
  // The scheduler cleared the record's wait before this step; moving only what is set
  // keeps a frame wait, the commonest, to two stores.
  TaskWait& to = record->wait;
  to.kind = wait.kind;
  to.seconds = wait.seconds;
  if (wait.condition) to.condition = std::move(wait.condition);
  if (wait.present) to.present = std::move(wait.present);
  if (!wait.needed.empty()) to.needed = std::move(wait.needed);
}
}  // namespace detail

}  // namespace engine
