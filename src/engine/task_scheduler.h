#pragma once

// The scheduler behind waiting tasks (see task.h for the contract).
//
// Tasks waiting for seconds sit in a min-heap of due times; tasks waiting for a frame or a
// condition sit in one list scanned once a frame. Both hold (slot, generation) pairs, so an
// ended task leaves stale entries that are skipped, never dereferenced.

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "engine/task.h"

namespace engine {

class Component;
class Log;

// The rare parts of a wait: a condition, and the object the wait needs. They live out of
// the task's record so that the record of a task waiting for a frame or for seconds (the
// commonest waits) stays one cache line. Allocated the first time a slot's task waits on
// a condition or an object, and kept for the slot's later waits.
struct TaskWaitDetail {
  std::function<bool()> condition;
  Ref<Object> subject;      // what the wait needs; the task ends once it is empty
  std::string_view needed;  // names it in the log line: a literal, a name the task
                            // holds, or owned_name
  std::string owned_name;
};

// One task's record, read on every step: the hot fields only (see TaskWaitDetail).
struct alignas(64) TaskRecord {
  TaskWaitState wait;  // the current wait's kind, seconds and flags
  coro::coroutine_handle<Task::promise_type> root;
  coro::coroutine_handle<> current;  // the innermost running nested task
  Component* owner = nullptr;
  std::unique_ptr<TaskWaitDetail> detail;  // null until a wait first needs it
  std::uint32_t generation = 0;
  std::uint32_t wait_id = 0;  // bumps on every suspension; stale queue entries mismatch
  bool in_use = false;
  bool running = false;
  bool killed = false;
  bool transfer = false;  // without symmetric transfer: `current` is to run in this step

  TaskWaitDetail& wait_detail() {
    if (!detail) detail = std::make_unique<TaskWaitDetail>();
    return *detail;
  }
};

class TaskScheduler {
 public:
  explicit TaskScheduler(Log& log) : log_(log) {}
  ~TaskScheduler();

  TaskHandle start(Component& owner, Task task, double now);
  const TaskRecord* record(TaskHandle handle) const { return lookup(handle); }
  // Ends a task; a running one ends when its current step returns.
  void stop(TaskHandle handle);
  bool running(TaskHandle handle) const;
  // Resumes every task whose wait is over: due timers first (due order), then the frame
  // list in the order the tasks began waiting. Waits begun during this call count from
  // the next frame.
  void resume_ready(double now);
  std::size_t size() const { return live_; }
  // Marks the start of a frame: timers set from here on fire in a later frame at the soonest.
  // Frame and condition waits begun before now become eligible in this frame.
  void begin_frame();

 private:
  struct TimerEntry {
    double due;
    std::uint64_t order;
    std::uint32_t slot;
    std::uint32_t wait_id;
    bool operator>(const TimerEntry& o) const {
      return due != o.due ? due > o.due : order > o.order;
    }
  };
  struct FrameEntry {
    TaskRecord* record;  // records never move (see chunks_)
    std::uint32_t slot;
    std::uint32_t wait_id;
  };

  TaskRecord* lookup(TaskHandle handle);
  const TaskRecord* lookup(TaskHandle handle) const;
  // Runs the task's current coroutine, and those it hands over to, up to its next wait.
  static void resume_step(TaskRecord& rec);
  // Resumes one task for one step and files it under its next wait, or ends it.
  void step(TaskRecord& rec, std::uint32_t slot, double now);
  // Ends a task whose wait needs an object (wait.needs_object) that is gone, with a log line;
  // false otherwise.
  bool ends_for_missing(std::uint32_t slot);
  static void clear_wait(TaskRecord& rec) {
    rec.wait.kind = WaitKind::None;
    rec.wait.seconds = 0;
    if (rec.wait.has_condition || rec.wait.needs_object) clear_wait_detail(rec);
  }
  static void clear_wait_detail(TaskRecord& rec);
  TaskRecord& at(std::uint32_t slot) { return chunks_[slot / kChunk][slot % kChunk]; }
  void finish(std::uint32_t slot);

  Log& log_;
  // Records in chunks of kChunk: stable addresses (promises point here), and the records of
  // tasks started one after another lie next to each other, so a frame walking its tasks
  // reads memory in order rather than chasing one allocation per task.
  static constexpr std::uint32_t kChunk = 256;
  std::vector<std::unique_ptr<TaskRecord[]>> chunks_;
  std::uint32_t slots_ = 0;  // records made so far, in use or free
  std::vector<std::uint32_t> free_;
  std::priority_queue<TimerEntry, std::vector<TimerEntry>, std::greater<>> timers_;
  std::vector<FrameEntry> frame_list_;
  std::uint64_t timer_order_ = 0;
  std::uint64_t frame_first_order_ = 0;
  std::vector<FrameEntry> incoming_;  // waits begun this frame; scanned from the next
  std::size_t live_ = 0;
};

}  // namespace engine
