#pragma once

// Delayed calls by name, for every component of one engine.
//
// A min-heap ordered by (due time, scheduling order) with lazy cancellation: cancelling
// frees the call's slot and leaves its heap entry to be skipped when it reaches the top.
// A frame with nothing due looks only at the top of the heap.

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

  // Frees a call and removes it from its owner's list.
  void release(std::uint32_t slot);
  // Frees a call; the caller updates the owner's list.
  void free_slot(std::uint32_t slot);
  void compact_if_stale();

  std::vector<Call> calls_;
  std::vector<std::uint32_t> free_;
  std::vector<Entry> heap_;  // a min-heap under std::greater
  std::uint64_t next_order_ = 0;
  std::uint64_t frame_first_order_ = 0;
  std::size_t live_ = 0;
};

}  // namespace engine
