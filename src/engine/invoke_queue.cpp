#include "engine/invoke_queue.h"

#include <algorithm>
#include <bit>

#include "engine/clock.h"
#include "engine/component.h"

namespace engine {

namespace {
constexpr std::size_t kLookAhead = 4;  // calls
}  // namespace

inline std::int64_t InvokeQueue::bucket_of(double due) {
  return due > 0 ? static_cast<std::int64_t>(due * kBucketsPerSecond) : 0;
}

inline void InvokeQueue::insert(double due, std::uint64_t order, std::uint32_t slot,
                                std::uint32_t generation) {
  // The entry is built where it is stored, field by field: copying one built on the stack
  // reads it back wider than it was written, which stalls.
  ++entries_;
  if (!(due < ring_end())) {
    later_.emplace_back(due, order, slot, generation);
    std::push_heap(later_.begin(), later_.end(), std::greater<>{});
    return;
  }
  // A call due in a bucket already taken waits in the first one not taken in full.
  const std::int64_t bucket = std::max(bucket_of(due), cursor_);
  auto& calls = ring_[static_cast<std::size_t>(bucket) & (kBuckets - 1)];
  if (calls.capacity() == 0 && !spare_buckets_.empty()) {
    calls = std::move(spare_buckets_.back());
    spare_buckets_.pop_back();
  }
  calls.emplace_back(due, order, slot, generation);
}

void InvokeQueue::add_slots() {
  // Slots come in batches, so the free list is refilled once for many schedules.
  const std::size_t first = calls_.size();
  const std::size_t added = std::max<std::size_t>(64, first / 2);
  calls_.resize(first + added);
  states_.resize(first + added);
  free_.resize(first + added);
  // Taken from the back: the lowest slot first.
  for (std::size_t i = 0; i < added; ++i) {
    free_[free_count_++] = static_cast<std::uint32_t>(first + added - 1 - i);
  }
}

void InvokeQueue::schedule(Component& owner, std::string_view name, double now, double delay,
                           std::function<void()>&& fn) {
  if (free_count_ == 0) add_slots();
  const std::uint32_t slot = free_[--free_count_];
  calls_[slot].fn.swap(fn);  // a free slot's function is empty: the caller's is left empty
  const std::uint32_t generation = ++states_[slot].generation;
  add_to_list(owner, {slot, names_.acquire(name)});
  ++live_;
  // A delay that is not a positive number (NaN included) means the next frame.
  insert(now + (delay > 0 ? delay : 0.0), next_order_++, slot, generation);
}

// [SECTION] Owners' lists ---------------------------------------------------------------

std::uint32_t InvokeQueue::new_list(std::uint32_t items) {
  auto& free = free_lists_[std::countr_zero(items / kLineItems)];
  std::uint32_t list;
  if (!free.empty()) {
    list = free.back();
    free.pop_back();
  } else {
    list = static_cast<std::uint32_t>(lists_.size());
    lists_.resize(lists_.size() + items);
  }
  lists_[list] = {0, items};
  return list;
}

void InvokeQueue::free_list(std::uint32_t list) {
  free_lists_[std::countr_zero(lists_[list].name / kLineItems)].push_back(list);
}

inline void InvokeQueue::add_to_list(Component& owner, Listed listed) {
  std::uint32_t list = owner.invoke_list_;
  if (list == kNoList) {
    list = owner.invoke_list_ = new_list(kLineItems);
  } else if (lists_[list].slot + 1 == lists_[list].name) {
    // Full: the calls move to a run twice as long (new_list may move lists_ itself).
    const std::uint32_t count = lists_[list].slot;
    const std::uint32_t grown = new_list(lists_[list].name * 2);
    for (std::uint32_t i = 1; i <= count; ++i) {
      lists_[grown + i] = lists_[list + i];
      states_[lists_[grown + i].slot].list = grown;
    }
    lists_[grown].slot = count;
    free_list(list);
    list = owner.invoke_list_ = grown;
  }
  Listed* items = lists_.data() + list;
  items[++items[0].slot] = listed;
  states_[listed.slot].list = list;
}

void InvokeQueue::cancel(Component& owner, std::string_view name) {
  const std::uint32_t list = owner.invoke_list_;
  if (list == kNoList) return;
  // One pass over the owner's list, so cancelling many calls stays linear. Freeing a slot
  // leaves lists_ where it is.
  const std::uint32_t id = names_.find(name);
  if (id == CallNames::kNone) return;  // no component has a call of this name
  Dropped dropped;
  Listed* items = lists_.data() + list;
  std::uint32_t count = items[0].slot;
  for (std::uint32_t i = 1; i <= count;) {
    if (items[i].name == id) {
      dropped.add(free_slot(items[i].slot, id));
      items[i] = items[count--];  // the last call moves here and is looked at next
    } else {
      ++i;
    }
  }
  items[0].slot = count;
  compact_if_stale();
}

void InvokeQueue::cancel_all(Component& owner) {
  const std::uint32_t list = owner.invoke_list_;
  if (list == kNoList) return;
  Dropped dropped;
  const Listed* items = lists_.data() + list;
  for (std::uint32_t i = 1; i <= items[0].slot; ++i) {
    dropped.add(free_slot(items[i].slot, items[i].name));
  }
  free_list(list);
  owner.invoke_list_ = kNoList;
  compact_if_stale();
}

bool InvokeQueue::pending(const Component& owner, std::string_view name) const {
  const std::uint32_t list = owner.invoke_list_;
  if (list == kNoList) return false;
  const std::uint32_t id = names_.find(name);
  if (id == CallNames::kNone) return false;
  const Listed* items = lists_.data() + list;
  for (std::uint32_t i = 1; i <= items[0].slot; ++i) {
    if (items[i].name == id) return true;
  }
  return false;
}

bool InvokeQueue::pending(const Component& owner) const {
  return owner.invoke_list_ != kNoList && lists_[owner.invoke_list_].slot > 0;
}

// [SECTION] The frame ---------------------------------------------------------------------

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
      auto& bucket = ring_[static_cast<std::size_t>(b) & (kBuckets - 1)];
      if (b == last) {
        // The frame's own bucket may hold calls due later within it: they stay where they
        // are, packed in place, rather than be taken out and filed again.
        std::size_t kept = 0;
        for (const Entry& e : bucket) {
          if (stale(e)) {
            --entries_;
          } else if (e.order < frame_first_order_ && e.due <= limit) {
            --entries_;
            due_.push_back(e);
          } else {
            bucket[kept++] = e;
          }
        }
        bucket.truncate(kept);
        continue;
      }
      for (const Entry& e : bucket) take(e);
      // Its storage goes to the next bucket to fill, while it is still in the cache.
      if (bucket.capacity() > 0) {
        bucket.clear();
        spare_buckets_.push_back(std::move(bucket));
        bucket = {};
      }
    }
    cursor_ = last;
    ring_end_ = static_cast<double>(cursor_ + kBuckets) / kBucketsPerSecond;
  }
  for (const Entry& e : kept_) insert(e.due, e.order, e.slot, e.generation);
  kept_.clear();
  // The ring has moved on: bring in what now falls inside it.
  while (!later_.empty() && later_.front().due < ring_end()) {
    std::pop_heap(later_.begin(), later_.end(), std::greater<>{});
    const Entry e = later_.back();
    later_.pop_back();
    --entries_;
    if (!stale(e)) insert(e.due, e.order, e.slot, e.generation);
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
  for (std::size_t i = 0; i < due.size(); ++i) {
    // A call is its slot, its state and its owner's list, scattered over memory: their
    // loads are started a few calls ahead, the list's from the state loaded before.
    if (i + 2 * kLookAhead < due.size()) {
      const std::uint32_t ahead = due[i + 2 * kLookAhead].slot;
      __builtin_prefetch(&calls_[ahead]);
      __builtin_prefetch(&states_[ahead]);
    }
    if (i + kLookAhead < due.size()) {
      const std::uint32_t list = states_[due[i + kLookAhead].slot].list;
      if (list != kNoList) __builtin_prefetch(lists_.data() + list);
    }
    const Entry& e = due[i];
    if (stale(e)) continue;
    // Release before calling, so the call may schedule itself again under the same name.
    auto fn = std::move(calls_[e.slot].fn);
    release(e.slot);
    if (fn) fn();
  }
  due.clear();
  if (due_.capacity() < due.capacity()) due_ = std::move(due);
}

inline void InvokeQueue::release(std::uint32_t slot) {
  if (!in_use(slot)) return;
  Listed* items = lists_.data() + states_[slot].list;
  const std::uint32_t count = items[0].slot;
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (items[i].slot == slot) {
      const std::uint32_t name = items[i].name;
      items[i] = items[count];
      items[0].slot = count - 1;
      free_slot(slot, name);
      return;
    }
  }
}

inline std::function<void()> InvokeQueue::free_slot(std::uint32_t slot, std::uint32_t name) {
  if (!in_use(slot)) return {};
  names_.release(name);
  std::function<void()> fn = std::move(calls_[slot].fn);
  calls_[slot].fn = nullptr;  // a moved-from function is not said to be empty
  ++states_[slot].generation;
  states_[slot].list = kNoList;
  free_[free_count_++] = slot;  // free_ has room for every slot
  --live_;
  return fn;
}

void InvokeQueue::compact_if_stale() {
  // Lazy cancellation leaves dead entries behind; drop them once they dominate.
  if (entries_ < 64 || entries_ < 2 * live_) return;
  auto is_stale = [this](const Entry& e) { return stale(e); };
  entries_ = 0;
  auto drop_stale = [&](PodVector<Entry>& entries) {
    entries.truncate(static_cast<std::size_t>(
        std::remove_if(entries.begin(), entries.end(), is_stale) - entries.begin()));
    entries_ += entries.size();
  };
  for (auto& bucket : ring_) drop_stale(bucket);
  drop_stale(later_);
  std::make_heap(later_.begin(), later_.end(), std::greater<>{});
}

}  // namespace engine
