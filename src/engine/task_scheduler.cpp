#include "engine/task_scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/clock.h"
#include "engine/component.h"
#include "engine/log.h"

namespace engine {

namespace {
constexpr std::size_t kLookAhead = 4;  // tasks
}  // namespace

TaskScheduler::~TaskScheduler() {
  for (std::uint32_t slot = 0; slot < slots_; ++slot) {
    if (at(slot).in_use) at(slot).root.destroy();
  }
}

TaskRecord* TaskScheduler::lookup(TaskHandle handle) {
  if (handle.slot >= slots_) return nullptr;
  TaskRecord& rec = at(handle.slot);
  return rec.in_use && rec.generation == handle.generation ? &rec : nullptr;
}

const TaskRecord* TaskScheduler::lookup(TaskHandle handle) const {
  return const_cast<TaskScheduler*>(this)->lookup(handle);
}

TaskHandle TaskScheduler::start(Component& owner, Task task, double now) {
  if (!task.valid()) return {};
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = slots_++;
    if (slot % kChunk == 0) chunks_.push_back(std::make_unique<TaskRecord[]>(kChunk));
  }
  TaskRecord& rec = at(slot);
  rec.root = task.release();
  rec.current = rec.root;
  rec.owner = &owner;
  clear_wait(rec);
  rec.in_use = true;
  rec.running = false;
  rec.killed = false;
  rec.root.promise().record = &rec;
  rec.root.promise().wait = &rec.wait;
  ++live_;
  TaskHandle handle{slot, rec.generation};
  owner.tasks_.push_back(handle);
  step(rec, slot, now);
  return handle;
}

void TaskScheduler::stop(TaskHandle handle) {
  TaskRecord* rec = lookup(handle);
  if (!rec) return;
  if (rec->running) {
    rec->killed = true;  // ends when the running step returns
    return;
  }
  finish(handle.slot);
}

bool TaskScheduler::running(TaskHandle handle) const {
  const TaskRecord* rec = lookup(handle);
  return rec && !rec->killed;
}

void TaskScheduler::resume_step(TaskRecord& rec) {
#if GLIMMERFEN_SYMMETRIC_TRANSFER
  rec.current.resume();
#else
  // The trampoline: a nested task starting or ending names the coroutine to go on with and
  // suspends; it runs here, until one suspends on a wait of its own.
  do {
    rec.transfer = false;
    rec.current.resume();
  } while (rec.transfer);
#endif
}

void TaskScheduler::step(TaskRecord& rec, std::uint32_t slot, double now) {
  clear_wait(rec);
  rec.running = true;
  resume_step(rec);
  rec.running = false;

  if (rec.killed || rec.root.done()) {
    if (auto error = rec.root.promise().error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        log_.write(std::string("task ended by an exception: ") + e.what());
      } catch (...) {
        log_.write("task ended by an unknown exception");
      }
    }
    finish(slot);
    return;
  }

  // Looked at only for a wait that needs an object: the flag is in the record, at hand.
  if (rec.wait.needs_object && ends_for_missing(slot)) return;
  ++rec.wait_id;
  if (rec.wait.kind == WaitKind::Seconds) {
    timers_.push({now + rec.wait.seconds, timer_order_++, slot, rec.wait_id});
  } else {
    // Frame and condition waits (and any foreign awaitable) are looked at from next frame.
    incoming_.push_back({&rec, slot, rec.wait_id});
  }
}

void TaskScheduler::clear_wait_detail(TaskRecord& rec) {
  // Only what is set: most waits carry no condition and no name, and then the detail's
  // memory is not touched.
  if (rec.wait.has_condition) {
    rec.detail->condition = nullptr;
    rec.wait.has_condition = false;
  }
  if (rec.wait.needs_object) {
    rec.detail->subject.reset();
    rec.detail->needed = {};
    rec.detail->owned_name.clear();
    rec.wait.needs_object = false;
  }
}

bool TaskScheduler::ends_for_missing(std::uint32_t slot) {
  TaskRecord& rec = at(slot);
  if (rec.detail->subject) return false;
  log_.write("task ended: " + std::string(rec.detail->needed) + " is gone");
  finish(slot);
  return true;
}

void TaskScheduler::finish(std::uint32_t slot) {
  TaskRecord& rec = at(slot);
  if (rec.owner) {
    // Searched from the back: stopping all of a component's tasks ends the newest first.
    TaskHandle handle{slot, rec.generation};
    auto& tasks = rec.owner->tasks_;
    auto it = std::find(tasks.rbegin(), tasks.rend(), handle);
    if (it != tasks.rend()) tasks.erase(std::next(it).base());
  }
  auto root = rec.root;
  rec.root = nullptr;
  rec.current = nullptr;
  rec.owner = nullptr;
  clear_wait(rec);  // the detail's allocation stays for the slot's next task
  rec.in_use = false;
  rec.killed = false;
  ++rec.generation;
  free_.push_back(slot);
  --live_;
  // Last: destroying the frame runs destructors of its locals, which may call back in.
  root.destroy();
}

void TaskScheduler::resume_ready(double now) {
  // Timers first, in due order; a timer set during this phase has a newer order and waits.
  while (!timers_.empty()) {
    TimerEntry top = timers_.top();
    TaskRecord& rec = at(top.slot);
    if (!rec.in_use || rec.wait_id != top.wait_id) {
      timers_.pop();
      continue;
    }
    if (top.order >= frame_first_order_ || top.due > now + kTimeEpsilon) break;
    timers_.pop();
    if (!(rec.wait.needs_object && ends_for_missing(top.slot))) step(rec, top.slot, now);
  }

  // Frame and condition waits begun in earlier frames, in the order they began. The list
  // holds the records themselves, so the walk reads one array and each task's record; the
  // tasks that keep waiting are packed to the front in place (a step files its task's
  // next wait in incoming_, never here).
  std::size_t kept = 0;
  const std::size_t count = frame_list_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A step is short, so the loads of the records a few tasks ahead are started early,
    // then of what each will read: its condition, or else its coroutine frame. A prefetch
    // of a finished task's memory is harmless.
    if (i + 2 * kLookAhead < count) __builtin_prefetch(frame_list_[i + 2 * kLookAhead].record);
    if (i + kLookAhead < count) {
      const TaskRecord& ahead = *frame_list_[i + kLookAhead].record;
      if (ahead.wait.has_condition) {
        __builtin_prefetch(ahead.detail.get());
      } else {
        __builtin_prefetch(ahead.current.address());
      }
    }
    const FrameEntry entry = frame_list_[i];
    TaskRecord& rec = *entry.record;
    if (!rec.in_use || rec.wait_id != entry.wait_id) continue;
    if (rec.wait.needs_object && ends_for_missing(entry.slot)) continue;
    bool ready = true;
    if (rec.wait.has_condition) {
      // Marked running, so a condition that ends its own task (destroying the object)
      // does not free the condition it is in; the task ends once it returns.
      rec.running = true;
      const bool holds = rec.detail->condition();
      rec.running = false;
      if (rec.killed) {
        finish(entry.slot);
        continue;
      }
      ready = rec.wait.kind == WaitKind::While ? !holds : holds;
    }
    if (ready) {
      step(rec, entry.slot, now);
    } else {
      frame_list_[kept++] = entry;
    }
  }
  frame_list_.resize(kept);
}

void TaskScheduler::begin_frame() {
  frame_first_order_ = timer_order_;
  if (frame_list_.empty()) {
    // The common case when every task resumed last frame: no copy.
    frame_list_.swap(incoming_);
  } else {
    frame_list_.insert(frame_list_.end(), incoming_.begin(), incoming_.end());
  }
  incoming_.clear();
}

}  // namespace engine
