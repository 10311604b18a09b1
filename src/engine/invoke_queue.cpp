#include "engine/invoke_queue.h"

#include <algorithm>

#include "engine/clock.h"
#include "engine/component.h"

namespace engine {

void InvokeQueue::schedule(Component& owner, std::string name, double now, double delay,
                           std::function<void()> fn) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(calls_.size());
    calls_.emplace_back();
  }
  Call& call = calls_[slot];
  call.owner = &owner;
  call.name = std::move(name);
  call.fn = std::move(fn);
  call.in_use = true;
  owner.invokes_.push_back({slot, hash_name(call.name)});
  ++live_;
  // A delay that is not a positive number (NaN included) means the next frame.
  insert({now + (delay > 0 ? delay : 0.0), next_order_++, slot, call.generation});
}

std::uint32_t InvokeQueue::hash_name(std::string_view name) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}

std::int64_t InvokeQueue::bucket_of(double due) {
  return due > 0 ? static_cast<std::int64_t>(due * kBucketsPerSecond) : 0;
}

void InvokeQueue::insert(const Entry& entry) {
  ++entries_;
  if (!(entry.due < ring_end())) {
    later_.push_back(entry);
    std::push_heap(later_.begin(), later_.end(), std::greater<>{});
    return;
  }
  // A call due in a bucket already taken waits in the first one not taken in full.
  const std::int64_t bucket = std::max(bucket_of(entry.due), cursor_);
  ring_[static_cast<std::size_t>(bucket % kBuckets)].push_back(entry);
}

void InvokeQueue::cancel(Component& owner, std::string_view name) {
  // One pass over the owner's list, so cancelling many calls stays linear.
  const std::uint32_t hash = hash_name(name);
  std::erase_if(owner.invokes_, [&](const Component::PendingInvoke& pending) {
    if (pending.name_hash != hash || calls_[pending.slot].name != name) return false;
    free_slot(pending.slot);
    return true;
  });
  compact_if_stale();
}

void InvokeQueue::cancel_all(Component& owner) {
  for (const auto& pending : owner.invokes_) free_slot(pending.slot);
  owner.invokes_.clear();
  compact_if_stale();
}

bool InvokeQueue::pending(const Component& owner, std::string_view name) const {
  const std::uint32_t hash = hash_name(name);
  return std::any_of(owner.invokes_.begin(), owner.invokes_.end(), [&](const auto& pending) {
    return pending.name_hash == hash && calls_[pending.slot].name == name;
  });
}

void InvokeQueue::run_due(double now) {
  const double limit = now + kTimeEpsilon;
  // Due: scheduled before this frame began, at a time the frame has reached.
  auto take = [&](const Entry& e) {
    --entries_;
    if (stale(e)) return;
    if (e.order < frame_first_order_ && e.due <= limit) {
      due_.push_back(e);
    } else {
      kept_.push_back(e);
    }
  };
  while (!later_.empty() && later_.front().due <= limit) {
    std::pop_heap(later_.begin(), later_.end(), std::greater<>{});
    take(later_.back());
    later_.pop_back();
  }
  const std::int64_t last = bucket_of(limit);
  if (last >= cursor_) {
    // Every bucket from the cursor to the frame's; each bucket once when the frame jumped
    // over the whole ring.
    const std::int64_t end = std::min(last, cursor_ + kBuckets - 1);
    for (std::int64_t b = cursor_; b <= end; ++b) {
      auto& bucket = ring_[static_cast<std::size_t>(b % kBuckets)];
      for (const Entry& e : bucket) take(e);
      bucket.clear();
    }
    cursor_ = last;
  }
  for (const Entry& e : kept_) insert(e);
  kept_.clear();
  // The ring has moved on: bring in what now falls inside it.
  while (!later_.empty() && later_.front().due < ring_end()) {
    std::pop_heap(later_.begin(), later_.end(), std::greater<>{});
    const Entry e = later_.back();
    later_.pop_back();
    --entries_;
    if (!stale(e)) insert(e);
  }

  // Buckets are filled in scheduling order, so the frame's calls are often in order
  // already; checking that is one pass, where a sort is several.
  auto earlier = [](const Entry& a, const Entry& b) { return b > a; };
  if (!std::is_sorted(due_.begin(), due_.end(), earlier)) {
    std::sort(due_.begin(), due_.end(), earlier);
  }
  // Calls scheduled while these run are not due before the next frame, so the list is
  // whole; a call cancelled by an earlier one in it is skipped.
  auto due = std::move(due_);
  due_.clear();
  for (const Entry& e : due) {
    if (stale(e)) continue;
    // Release before calling, so the call may schedule itself again under the same name.
    auto fn = std::move(calls_[e.slot].fn);
    release(e.slot);
    if (fn) fn();
  }
  due.clear();
  if (due_.capacity() < due.capacity()) due_ = std::move(due);
}

void InvokeQueue::release(std::uint32_t slot) {
  Call& call = calls_[slot];
  if (!call.in_use) return;
  std::erase_if(call.owner->invokes_, [slot](const auto& pending) { return pending.slot == slot; });
  free_slot(slot);
}

void InvokeQueue::free_slot(std::uint32_t slot) {
  Call& call = calls_[slot];
  if (!call.in_use) return;
  call.owner = nullptr;
  call.name.clear();
  call.fn = nullptr;
  call.in_use = false;
  ++call.generation;
  free_.push_back(slot);
  --live_;
}

void InvokeQueue::compact_if_stale() {
  // Lazy cancellation leaves dead entries behind; drop them once they dominate.
  if (entries_ < 64 || entries_ < 2 * live_) return;
  auto is_stale = [this](const Entry& e) { return stale(e); };
  entries_ = 0;
  for (auto& bucket : ring_) {
    std::erase_if(bucket, is_stale);
    entries_ += bucket.size();
  }
  std::erase_if(later_, is_stale);
  std::make_heap(later_.begin(), later_.end(), std::greater<>{});
  entries_ += later_.size();
}

}  // namespace engine
