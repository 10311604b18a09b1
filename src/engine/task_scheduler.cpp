#include "engine/task_scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/clock.h"
#include "engine/component.h"
#include "engine/log.h"

namespace engine {

TaskScheduler::~TaskScheduler() {
  for (std::uint32_t slot = 0; slot < records_.size(); ++slot) {
    if (records_[slot]->in_use) records_[slot]->root.destroy();
  }
}

TaskRecord* TaskScheduler::lookup(TaskHandle handle) {
  if (handle.slot >= records_.size()) return nullptr;
  TaskRecord& rec = *records_[handle.slot];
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
    slot = static_cast<std::uint32_t>(records_.size());
    records_.push_back(std::make_unique<TaskRecord>());
  }
  TaskRecord& rec = *records_[slot];
  rec.root = task.release();
  rec.current = rec.root;
  rec.owner = &owner;
  rec.wait = {};
  rec.in_use = true;
  rec.running = false;
  rec.killed = false;
  rec.root.promise().record = &rec;
  ++live_;
  TaskHandle handle{slot, rec.generation};
  owner.tasks_.push_back(handle);
  step(slot, now);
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

void TaskScheduler::step(std::uint32_t slot, double now) {
  TaskRecord& rec = *records_[slot];
  clear_wait(rec.wait);
  rec.running = true;
  rec.current.resume();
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

  if (ends_for_missing(slot)) return;
  ++rec.wait_id;
  if (rec.wait.kind == TaskWait::Kind::Seconds) {
    timers_.push({now + rec.wait.seconds, timer_order_++, slot, rec.wait_id});
  } else {
    // Frame and condition waits (and any foreign awaitable) are looked at from next frame.
    incoming_.push_back({slot, rec.wait_id});
  }
}

void TaskScheduler::clear_wait(TaskWait& wait) {
  // Only what is set: most waits carry no condition and no name.
  wait.kind = TaskWait::Kind::None;
  wait.seconds = 0;
  if (wait.condition) wait.condition = nullptr;
  if (wait.present) wait.present = nullptr;
  if (!wait.needed.empty()) wait.needed.clear();
}

bool TaskScheduler::ends_for_missing(std::uint32_t slot) {
  TaskRecord& rec = *records_[slot];
  if (!rec.wait.present || rec.wait.present()) return false;
  log_.write("task ended: " + rec.wait.needed + " is gone");
  finish(slot);
  return true;
}

void TaskScheduler::finish(std::uint32_t slot) {
  TaskRecord& rec = *records_[slot];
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
  rec.wait = {};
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
    TaskRecord& rec = *records_[top.slot];
    if (!rec.in_use || rec.wait_id != top.wait_id) {
      timers_.pop();
      continue;
    }
    if (top.order >= frame_first_order_ || top.due > now + kTimeEpsilon) break;
    timers_.pop();
    if (!ends_for_missing(top.slot)) step(top.slot, now);
  }

  // Frame and condition waits begun in earlier frames, in the order they began.
  frame_scratch_.clear();
  for (std::size_t i = 0; i < frame_list_.size(); ++i) {
    FrameEntry entry = frame_list_[i];
    TaskRecord& rec = *records_[entry.slot];
    if (!rec.in_use || rec.wait_id != entry.wait_id) continue;
    if (ends_for_missing(entry.slot)) continue;
    bool ready = true;
    switch (rec.wait.kind) {
      case TaskWait::Kind::Until:
        ready = !rec.wait.condition || rec.wait.condition();
        break;
      case TaskWait::Kind::While:
        ready = !rec.wait.condition || !rec.wait.condition();
        break;
      default:
        break;
    }
    if (ready) {
      step(entry.slot, now);
    } else {
      frame_scratch_.push_back(entry);
    }
  }
  frame_list_.swap(frame_scratch_);
}

void TaskScheduler::begin_frame() {
  frame_first_order_ = timer_order_;
  frame_list_.insert(frame_list_.end(), incoming_.begin(), incoming_.end());
  incoming_.clear();
}

}  // namespace engine
