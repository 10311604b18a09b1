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
  // The scheduler cleared the record's wait before this step; a frame or seconds wait is
  // two stores, and only a condition or a needed object reaches the record's detail.
  record->wait_kind = wait.kind;
  record->wait_seconds = wait.seconds;
  if (!wait.condition && !wait.present) return;
  if (!record->detail) record->detail = std::make_unique<TaskWaitDetail>();
  if (wait.condition) {
    record->detail->condition = std::move(wait.condition);
    record->has_condition = true;
  }
  if (wait.present) {
    record->detail->present = std::move(wait.present);
    record->detail->needed = std::move(wait.needed);
    record->needs_object = true;
  }
}
}  // namespace detail

}  // namespace engine
