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
struct TaskWait {
  enum class Kind { None, NextFrame, Seconds, Until, While };
  Kind kind = Kind::None;
  double seconds = 0;
  std::function<bool()> condition;
  std::function<bool()> present;  // when set: false once what the wait needs is gone
  std::string needed;             // names it in the log line
};

class [[nodiscard]] Task {
 public:
  struct promise_type {
    TaskRecord* record = nullptr;                    // set once the task is started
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

namespace detail {
void set_wait(TaskRecord* record, TaskWait wait);

// Discarding one (`seconds(5);` without `co_await`) would wait for nothing.
struct [[nodiscard]] WaitAwaiter {
  TaskWait wait;

  // The wait ends its task with a log line naming `what` once `subject` is empty.
  template <typename T>
  [[nodiscard]] WaitAwaiter needs(const Ref<T>& subject, std::string what) && {
    wait.present = [subject] { return static_cast<bool>(subject); };
    wait.needed = std::move(what);
    return std::move(*this);
  }

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Task::promise_type> h) {
    set_wait(h.promise().record, std::move(wait));
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the first frame whose time is at least now + s.
[[nodiscard]] inline detail::WaitAwaiter seconds(double s) {
  return {{TaskWait::Kind::Seconds, s, {}, {}, {}}};
}
// Resumes in the next frame.
[[nodiscard]] inline detail::WaitAwaiter next_frame() {
  return {{TaskWait::Kind::NextFrame, 0, {}, {}, {}}};
}
// Resumes in the first later frame in which `condition` holds.
[[nodiscard]] inline detail::WaitAwaiter until(std::function<bool()> condition) {
  return {{TaskWait::Kind::Until, 0, std::move(condition), {}, {}}};
}
// Resumes in the first later frame in which `condition` no longer holds.
[[nodiscard]] inline detail::WaitAwaiter wait_while(std::function<bool()> condition) {
  return {{TaskWait::Kind::While, 0, std::move(condition), {}, {}}};
}

}  // namespace engine
