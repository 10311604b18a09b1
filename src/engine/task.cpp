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
// Only a condition or a needed object reaches the record's detail.
void set_condition(TaskRecord* record, std::function<bool()>&& condition) {
  if (!record || !condition) return;
  record->wait_detail().condition = std::move(condition);
  record->wait.has_condition = true;
}

void set_needed(TaskRecord* record, Ref<Object>&& subject, std::string_view what,
                std::string&& owned_what) {
  if (!record) return;
  TaskWaitDetail& detail = record->wait_detail();
  detail.subject = std::move(subject);
  if (!owned_what.empty()) {
    detail.owned_name = std::move(owned_what);
    detail.needed = detail.owned_name;
  } else {
    detail.needed = what;
  }
  record->wait.needs_object = true;
}
}  // namespace detail

}  // namespace engine
