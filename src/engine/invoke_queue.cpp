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
  owner.invokes_.push_back(slot);
  ++live_;
  heap_.push_back({now + std::max(delay, 0.0), next_order_++, slot, call.generation});
  std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
}

void InvokeQueue::cancel(Component& owner, std::string_view name) {
  // One pass over the owner's list, so cancelling many calls stays linear.
  std::erase_if(owner.invokes_, [&](std::uint32_t slot) {
    if (calls_[slot].name != name) return false;
    free_slot(slot);
    return true;
  });
  compact_if_stale();
}

void InvokeQueue::cancel_all(Component& owner) {
  for (std::uint32_t slot : owner.invokes_) free_slot(slot);
  owner.invokes_.clear();
  compact_if_stale();
}

bool InvokeQueue::pending(const Component& owner, std::string_view name) const {
  return std::any_of(owner.invokes_.begin(), owner.invokes_.end(),
                     [&](std::uint32_t slot) { return calls_[slot].name == name; });
}

void InvokeQueue::run_due(double now) {
  while (!heap_.empty()) {
    const Entry top = heap_.front();
    const Call& call = calls_[top.slot];
    bool stale = !call.in_use || call.generation != top.generation;
    if (!stale && (top.order >= frame_first_order_ || top.due > now + kTimeEpsilon)) break;
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
    heap_.pop_back();
    if (stale) continue;
    // Release before calling, so the call may schedule itself again under the same name.
    auto fn = std::move(calls_[top.slot].fn);
    release(top.slot);
    if (fn) fn();
  }
}

void InvokeQueue::release(std::uint32_t slot) {
  Call& call = calls_[slot];
  if (!call.in_use) return;
  std::erase(call.owner->invokes_, slot);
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
  // Lazy cancellation leaves dead entries in the heap; drop them once they dominate.
  if (heap_.size() < 64 || heap_.size() < 2 * live_) return;
  std::erase_if(heap_, [this](const Entry& e) {
    const Call& call = calls_[e.slot];
    return !call.in_use || call.generation != e.generation;
  });
  std::make_heap(heap_.begin(), heap_.end(), std::greater<>{});
}

}  // namespace engine
