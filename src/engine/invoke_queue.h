#pragma once

// Delayed calls by name, for every component of one engine.
//
// Calls due within the next few seconds sit in a ring of buckets by due time, 1/64 s
// each; later ones wait in a min-heap and move into the ring as their time comes near.
// A frame takes the buckets it has reached, sorts the calls due by (due time, scheduling
// order) when they are not in that order already, and runs them: scheduling and running
// a call cost O(1) plus the frame's share of the check, whatever the number pending.
// Cancellation is lazy: it frees the call's slot and leaves its entry to be dropped where
// it lies. A frame with nothing due looks at the buckets it reached and the top of the heap.
//
// Memory is laid out for the frame's scattered accesses, so that 100,000 pending calls
// stay in a cache shared with other work:
// - a call's slot is its function alone, two to a cache line, reused with its storage,
//   so scheduling allocates only for a function larger than the slot had;
// - names are kept once each and counted by the calls that hold them (CallNames): a call
//   is listed with its name's id, and a cancel by name compares integers without
//   reading the calls themselves;
// - whether an entry is stale, and where its call is listed, are read from a compact
//   array of slot states;
// - each component's calls are listed in a run of whole cache lines in one pool (slot
//   and name per call); a run that fills moves to one twice as long.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string_view>
#include <vector>

#include "engine/call_names.h"
#include "engine/pod_vector.h"

namespace engine {

class Component;

class InvokeQueue {
 public:
  // Schedules `fn` for `owner`; a delay <= 0 means the next frame.
  void schedule(Component& owner, std::string_view name, double now, double delay,
                std::function<void()>&& fn);
  void cancel(Component& owner, std::string_view name);
  void cancel_all(Component& owner);
  bool pending(const Component& owner, std::string_view name) const;
  bool pending(const Component& owner) const;

  // Runs every call due at `now` that was scheduled before this frame began (calls
  // scheduled while this runs wait at least until the next frame).
  void run_due(double now);
  // Marks the start of a frame: calls scheduled from here on wait for the next one.
  void begin_frame() { frame_first_order_ = next_order_; }

  std::size_t size() const { return live_; }

  static constexpr std::uint32_t kNoList = UINT32_MAX;

 private:
  // Two to a cache line, never across one.
  struct alignas(32) Call {
    std::function<void()> fn;
  };
  struct SlotState {
    // Moves on when the slot is taken and when it is freed (odd while its call pends), so
    // an entry matches only the call it was made for, and only while that call pends.
    std::uint32_t generation = 0;
    std::uint32_t list = kNoList;  // the owner's list, while the call pends
  };
  struct Entry {
    Entry(double d, std::uint64_t o, std::uint32_t s, std::uint32_t g)
        : due(d), order(o), slot(s), generation(g) {}
    double due;
    std::uint64_t order;
    std::uint32_t slot;
    std::uint32_t generation;
    bool operator>(const Entry& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  // One call in its owner's list. A list's first item is its header instead: the number
  // of calls in `slot`, the run's length in items in `name`.
  struct Listed {
    std::uint32_t slot;
    std::uint32_t name;  // its id in names_
  };
  // Storage on cache-line boundaries, so a run of whole lines starts on one.
  template <typename T>
  struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    template <typename U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(std::size_t n) {
      return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{64}));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t{64}); }
    bool operator==(const LineAligned&) const = default;
  };
  static constexpr std::uint32_t kLineItems = 64 / sizeof(Listed);
  static constexpr double kBucketsPerSecond = 64;
  static constexpr std::int64_t kBuckets = 512;  // the ring covers 8 s
  static constexpr int kListSizes = 32;          // runs of 8, 16, 32, ... items

  bool stale(const Entry& e) const { return states_[e.slot].generation != e.generation; }
  bool in_use(std::uint32_t slot) const { return (states_[slot].generation & 1) != 0; }
  static std::int64_t bucket_of(double due);
  // The ring's end: entries due from here on wait in the heap.
  double ring_end() const { return ring_end_; }
  void insert(double due, std::uint64_t order, std::uint32_t slot, std::uint32_t generation);

  // Lists: `list` is the index in lists_ of the run's header, on a line's start.
  std::uint32_t new_list(std::uint32_t items);
  void free_list(std::uint32_t list);
  void add_to_list(Component& owner, Listed listed);

  // Makes more free slots.
  void add_slots();
  // Frees a call and removes it from its owner's list.
  void release(std::uint32_t slot);
  // Frees a call listed under `name` and hands its function over; the caller updates the
  // owner's list.
  std::function<void()> free_slot(std::uint32_t slot, std::uint32_t name);
  // The functions of the calls a cancel frees, destroyed when it goes: once the queue is
  // whole again, since their captures may schedule or cancel calls as they go.
  struct Dropped {
    std::function<void()> first;  // most cancels free one call
    std::vector<std::function<void()>> rest;
    void add(std::function<void()>&& fn) {
      if (!first) {
        first = std::move(fn);
      } else {
        rest.push_back(std::move(fn));
      }
    }
  };
  void compact_if_stale();

  CallNames names_;
  std::vector<Call> calls_;
  std::vector<SlotState> states_;
  std::vector<std::uint32_t> free_;  // as long as calls_; the first free_count_ are free
  std::size_t free_count_ = 0;
  std::vector<Listed, LineAligned<Listed>> lists_;
  std::vector<std::uint32_t> free_lists_[kListSizes];  // free runs, by log2 of their length
  std::vector<PodVector<Entry>> ring_ = std::vector<PodVector<Entry>>(kBuckets);
  // Storage of buckets taken, reused by the next ones to fill (last taken first), so the
  // buckets in use share a few buffers rather than each keeping its own.
  std::vector<PodVector<Entry>> spare_buckets_;
  std::int64_t cursor_ = 0;  // the first bucket not yet taken in full
  double ring_end_ = static_cast<double>(kBuckets) / kBucketsPerSecond;  // follows cursor_
  PodVector<Entry> later_;   // a min-heap under std::greater
  std::size_t entries_ = 0;  // in the ring and the heap, stale ones included
  PodVector<Entry> due_;     // the frame's calls, reused
  PodVector<Entry> kept_;    // entries taken from the ring that are not due yet, reused
  std::uint64_t next_order_ = 0;
  std::uint64_t frame_first_order_ = 0;
  std::size_t live_ = 0;
};

}  // namespace engine
