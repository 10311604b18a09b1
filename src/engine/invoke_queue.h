#pragma once

// Delayed calls by name, for every component of one engine.
//
// Calls due within the next few seconds sit in a ring of buckets by due time, 1/64 s
// each; later ones wait in a min-heap and move into the ring as their time comes near.
// A frame takes the buckets it has reached, sorts the calls due by (due time, scheduling
// order) and runs them: scheduling and running a call cost O(1) plus a sort of the frame's
// calls, whatever the number pending. Cancellation is lazy: it frees the call's slot and
// leaves its entry to be dropped where it lies. A frame with nothing due looks at the
// buckets it reached and the top of the heap.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

class InvokeQueue {
 public:
  // Schedules `fn` for `owner`; a delay <= 0 means the next frame.
  void schedule(Component& owner, std::string name, double now, double delay,
                std::function<void()> fn);
  void cancel(Component& owner, std::string_view name);
  void cancel_all(Component& owner);
  bool pending(const Component& owner, std::string_view name) const;

  // Runs every call due at `now` that was scheduled before this frame began (calls
  // scheduled while this runs wait at least until the next frame).
  void run_due(double now);
  // Marks the start of a frame: calls scheduled from here on wait for the next one.
  void begin_frame() { frame_first_order_ = next_order_; }

  std::size_t size() const { return live_; }

 private:
  struct Call {
    Component* owner = nullptr;
    std::string name;
    std::function<void()> fn;
    std::uint32_t generation = 0;
    bool in_use = false;
  };
  struct Entry {
    double due;
    std::uint64_t order;
    std::uint32_t slot;
    std::uint32_t generation;
    bool operator>(const Entry& o) const { return due != o.due ? due > o.due : order > o.order; }
  };
  static constexpr double kBucketsPerSecond = 64;
  static constexpr std::int64_t kBuckets = 512;  // the ring covers 8 s

  bool stale(const Entry& e) const {
    const Call& call = calls_[e.slot];
    return !call.in_use || call.generation != e.generation;
  }
  static std::int64_t bucket_of(double due);
  static std::uint32_t hash_name(std::string_view name);
  // The ring's end: entries due from here on wait in the heap.
  double ring_end() const { return static_cast<double>(cursor_ + kBuckets) / kBucketsPerSecond; }
  void insert(const Entry& entry);

  // Frees a call and removes it from its owner's list.
  void release(std::uint32_t slot);
  // Frees a call; the caller updates the owner's list.
  void free_slot(std::uint32_t slot);
  void compact_if_stale();

  std::vector<Call> calls_;
  std::vector<std::uint32_t> free_;
  std::vector<std::vector<Entry>> ring_ = std::vector<std::vector<Entry>>(kBuckets);
  std::int64_t cursor_ = 0;   // the first bucket not yet taken in full
  std::vector<Entry> later_;  // a min-heap under std::greater
  std::size_t entries_ = 0;   // in the ring and the heap, stale ones included
  std::vector<Entry> due_;    // the frame's calls, reused
  std::vector<Entry> kept_;   // entries taken from the ring that are not due yet, reused
  std::uint64_t next_order_ = 0;
  std::uint64_t frame_first_order_ = 0;
  std::size_t live_ = 0;
};

}  // namespace engine
