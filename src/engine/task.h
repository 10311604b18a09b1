#pragma once

// Waiting tasks: C++20 coroutines that run in steps on the main thread.
//
//   Task intro() {
//     co_await seconds(1);                 // timer queue, not the per-frame scan
//     co_await until([&] { return ready; }); // tested once per frame, from the next frame on
//     co_await next_frame();
//     co_await other_task();               // runs the nested task to its end first
//   }
//   start_task(intro());                   // the first step runs at once
//
// A wait that needs an object names it: `co_await until(cond).needs(player, "the intro
// player")`. When the handle is empty as the wait begins, or empties before it ends, the
// task ends there with the log line "task ended: the intro player is gone" (the condition
// is not called again), so code after the wait may use the object without a check.
//
// A `Task` is move-only and owns its coroutine frame until a component adopts it with
// `start_task`; from then on the engine's scheduler owns it, and ending the task (its
// object deactivated or destroyed, `stop_task`) destroys the frame. A frame is never
// destroyed while it is running: a step that ends its own task finishes first.
//
// A task may give a value to the task that awaits it: `TaskOf<T>` ends with `co_return v`,
// and `co_await` of it gives `v` (the value moves out). Only a `Task` is started on its
// own; a `TaskOf<T>` runs inside the task that awaits it.
//
//   TaskOf<bool> wait_for_net(double seconds) {
//     co_await until([&] { return online() || timed_out(); });
//     co_return online();
//   }
//   if (!co_await wait_for_net(5)) co_return;
//
// Nesting hands control from one coroutine to the next. Where the build has symmetric
// transfer (see portable/coroutine.h) the awaiter does it itself; elsewhere it records the
// coroutine to run next in the task's record and suspends, and the scheduler's step
// resumes that one in a loop, so that a chain of nested tasks never deepens the stack.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/object.h"
#include "engine/portable/coroutine.h"
#include "engine/task_handle.h"

namespace engine {

class TaskScheduler;
struct TaskRecord;

// What a suspended task waits for; set by the awaitables, read by the scheduler.
enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, Until, While };

// The part of a task's record that its awaiters write as it suspends, in the record's
// first bytes. A frame or seconds wait writes only this, inline.
struct TaskWaitState {
  double seconds = 0;
  WaitKind kind = WaitKind::None;
  bool has_condition = false;  // the record's detail holds this wait's condition
  bool needs_object = false;   // the record's detail holds the object this wait needs
};

namespace detail {

// What every task's promise holds, whatever it returns.
struct PromiseBase {
  TaskRecord* record = nullptr;                     // set once the task is started
  TaskWaitState* wait = nullptr;                    // in *record
  coro::coroutine_handle<> continuation = nullptr;  // the awaiting task, when nested
  std::exception_ptr error;

  coro::suspend_always initial_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }
};

// Makes `next` the coroutine the task's step runs next: where there is no symmetric
// transfer, the scheduler resumes it once the current one has suspended.
void hand_over(TaskRecord* record, coro::coroutine_handle<> next) noexcept;
// At a task's end: the awaiting task, if any, goes on (the nothing-to-run handle if none).
coro::coroutine_handle<> finish_nested(PromiseBase& promise) noexcept;

struct FinalAwaiter {
  bool await_ready() noexcept { return false; }
#if GLIMMERFEN_SYMMETRIC_TRANSFER
  template <typename P>
  coro::coroutine_handle<> await_suspend(coro::coroutine_handle<P> h) noexcept {
    return finish_nested(h.promise());
  }
#else
  template <typename P>
  void await_suspend(coro::coroutine_handle<P> h) noexcept {
    finish_nested(h.promise());
  }
#endif
  void await_resume() noexcept {}
};

template <typename T>
struct ValueResult : PromiseBase {
  std::optional<T> value;
  template <typename U = T>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
};
struct VoidResult : PromiseBase {
  void return_void() {}
};

}  // namespace detail

// A task; `T` is what it gives the task that awaits it (see TaskOf). Code names `Task`
// (nothing to give) or `TaskOf<T>`.
template <typename T>
class [[nodiscard]] BasicTask {
 public:
  struct promise_type
      : std::conditional_t<std::is_void_v<T>, detail::VoidResult, detail::ValueResult<T>> {
    BasicTask get_return_object() {
      return BasicTask(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    detail::FinalAwaiter final_suspend() noexcept { return {}; }
  };

  BasicTask() = default;
  BasicTask(BasicTask&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  BasicTask& operator=(BasicTask&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~BasicTask() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }

  // Awaiting a task runs it inside the awaiting one, which resumes when it has ended.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
#if GLIMMERFEN_SYMMETRIC_TRANSFER
  template <typename P>
  coro::coroutine_handle<> await_suspend(coro::coroutine_handle<P> outer) noexcept {
    begin_nested(outer.promise(), outer);
    return handle_;
  }
#else
  template <typename P>
  void await_suspend(coro::coroutine_handle<P> outer) noexcept {
    begin_nested(outer.promise(), outer);
  }
#endif
  T await_resume() {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    if constexpr (!std::is_void_v<T>) {
      // Only an empty (moved-from) task is awaited without running to its co_return.
      if (!handle_ || !handle_.promise().value) throw std::logic_error("awaited an empty task");
      return std::move(*handle_.promise().value);
    }
  }

 private:
  friend class TaskScheduler;
  explicit BasicTask(coro::coroutine_handle<promise_type> h) : handle_(h) {}
  void begin_nested(detail::PromiseBase& outer, coro::coroutine_handle<> outer_handle) noexcept {
    detail::PromiseBase& inner = handle_.promise();
    inner.record = outer.record;
    inner.wait = outer.wait;
    inner.continuation = outer_handle;
    detail::hand_over(inner.record, handle_);
  }
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }
  coro::coroutine_handle<promise_type> release() {
    return std::exchange(handle_, nullptr);
  }

  coro::coroutine_handle<promise_type> handle_;
};

// `Task` and `TaskOf<T>` name it (engine/task_handle.h).

// --- Awaitables -------------------------------------------------------------------------
//
// A wait is described by what it needs and no more: a frame or seconds wait is a kind and
// a number, a condition comes only with `until` / `wait_while`, and a needed object and
// its name only with `.needs`. Each awaiter hands its parts to the task's record as it
// suspends; nothing is copied per wait beyond them.

namespace detail {
// The scheduler cleared the wait before this step: a frame or seconds wait is two stores.
inline void set_wait(PromiseBase& promise, WaitKind kind, double seconds) noexcept {
  if (TaskWaitState* wait = promise.wait) {
    wait->kind = kind;
    wait->seconds = seconds;
  }
}
void set_condition(TaskRecord* record, std::function<bool()>&& condition);
void set_needed(TaskRecord* record, Ref<Object>&& subject, std::string_view what,
                std::string&& owned_what);

// A wait that also needs an object: the task ends with a log line naming `what` once the
// handle is empty. `what` is a view of a name that outlives the wait (a literal, or a name
// the task holds) unless the awaiter owns it (`owned`).
template <typename Wait>
struct [[nodiscard]] NeededWait {
  Wait wait;
  Ref<Object> subject;
  std::string_view what;
  std::string owned;

  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(coro::coroutine_handle<P> h) {
    wait.await_suspend(h);
    set_needed(h.promise().record, std::move(subject), what, std::move(owned));
  }
  void await_resume() const noexcept {}
};

// Adds `.needs(ref, what)` to a wait. A name given as a literal or a string the task holds
// is viewed, one given as a temporary string is kept by the awaiter.
template <typename Wait>
struct NeedsObject {
  template <typename T>
  [[nodiscard]] NeededWait<Wait> needs(const Ref<T>& subject, std::string_view what) && {
    return {std::move(static_cast<Wait&>(*this)), Ref<Object>(subject), what, {}};
  }
  template <typename T>
  [[nodiscard]] NeededWait<Wait> needs(const Ref<T>& subject, const char* what) && {
    return std::move(*this).needs(subject, std::string_view(what));
  }
  template <typename T>
  [[nodiscard]] NeededWait<Wait> needs(const Ref<T>& subject, std::string&& what) && {
    return {std::move(static_cast<Wait&>(*this)), Ref<Object>(subject), {}, std::move(what)};
  }
};

// A frame or seconds wait. Discarding one (`seconds(5);` without `co_await`) would wait
// for nothing.
struct [[nodiscard]] TimeWait : NeedsObject<TimeWait> {
  WaitKind kind;
  double seconds;

  TimeWait(WaitKind k, double s) : kind(k), seconds(s) {}
  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(coro::coroutine_handle<P> h) const noexcept {
    set_wait(h.promise(), kind, seconds);
  }
  void await_resume() const noexcept {}
};

// A wait on a condition, tested once a frame.
struct [[nodiscard]] ConditionWait : NeedsObject<ConditionWait> {
  WaitKind kind;
  std::function<bool()> condition;

  ConditionWait(WaitKind k, std::function<bool()> c) : kind(k), condition(std::move(c)) {}
  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(coro::coroutine_handle<P> h) {
    set_wait(h.promise(), kind, 0);
    set_condition(h.promise().record, std::move(condition));
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the first frame whose time is at least now + s.
[[nodiscard]] inline detail::TimeWait seconds(double s) {
  return {WaitKind::Seconds, s};
}
// Resumes in the next frame.
[[nodiscard]] inline detail::TimeWait next_frame() {
  return {WaitKind::NextFrame, 0};
}
// Resumes in the first later frame in which `condition` holds.
[[nodiscard]] inline detail::ConditionWait until(std::function<bool()> condition) {
  return {WaitKind::Until, std::move(condition)};
}
// Resumes in the first later frame in which `condition` no longer holds.
[[nodiscard]] inline detail::ConditionWait wait_while(std::function<bool()> condition) {
  return {WaitKind::While, std::move(condition)};
}

}  // namespace engine
