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

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/object.h"

namespace engine {

class TaskScheduler;
struct TaskRecord;

// Identifies a started task; stale once the task has ended.
struct TaskHandle {
  std::uint32_t slot = UINT32_MAX;
  std::uint32_t generation = 0;
  friend bool operator==(TaskHandle, TaskHandle) = default;
};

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

class [[nodiscard]] Task {
 public:
  struct promise_type {
    TaskRecord* record = nullptr;                    // set once the task is started
    TaskWaitState* wait = nullptr;                   // in *record
    std::coroutine_handle<> continuation = nullptr;  // the awaiting task, when nested
    std::exception_ptr error;

    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~Task() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }

  // Awaiting a task runs it inside the awaiting one, which resumes when it has ended.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  template <typename P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> outer) noexcept {
    handle_.promise().record = outer.promise().record;
    handle_.promise().wait = outer.promise().wait;
    handle_.promise().continuation = outer;
    set_current(handle_.promise().record, handle_);
    return handle_;
  }
  void await_resume();

 private:
  friend class TaskScheduler;
  explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
  static void set_current(TaskRecord* record, std::coroutine_handle<> h) noexcept;
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }
  std::coroutine_handle<promise_type> release() { return std::exchange(handle_, nullptr); }

  std::coroutine_handle<promise_type> handle_;
};

// --- Awaitables -------------------------------------------------------------------------
//
// A wait is described by what it needs and no more: a frame or seconds wait is a kind and
// a number, a condition comes only with `until` / `wait_while`, and a needed object and
// its name only with `.needs`. Each awaiter hands its parts to the task's record as it
// suspends; nothing is copied per wait beyond them.

namespace detail {
// The scheduler cleared the wait before this step: a frame or seconds wait is two stores.
inline void set_wait(Task::promise_type& promise, WaitKind kind, double seconds) noexcept {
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
  void await_suspend(std::coroutine_handle<Task::promise_type> h) {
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
  void await_suspend(std::coroutine_handle<Task::promise_type> h) const noexcept {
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
  void await_suspend(std::coroutine_handle<Task::promise_type> h) {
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
