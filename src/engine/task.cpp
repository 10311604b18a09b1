#include "engine/task.h"

#include "engine/task_scheduler.h"

namespace engine {

namespace detail {

void hand_over(TaskRecord* record, coro::coroutine_handle<> next) noexcept {
  if (!record) return;
  record->current = next;
#if !GLIMMERFEN_SYMMETRIC_TRANSFER
  record->transfer = true;
#endif
}

coro::coroutine_handle<> finish_nested(PromiseBase& promise) noexcept {
  // A nested task hands control straight back to the task that awaited it.
  if (auto next = promise.continuation) {
    hand_over(promise.record, next);
    return next;
  }
  return coro::noop_coroutine();
}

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
