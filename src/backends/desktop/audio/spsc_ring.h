#pragma once

// A fixed-size queue between exactly one producing thread and one consuming thread,
// without locks: the sound device's thread takes commands and samples through these and
// hands back what it has finished with, so it never waits for another thread, allocates
// or frees. Both ends fail (return false) rather than wait when the queue is full or empty.

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

namespace engine::desktop {

template <typename T, std::size_t Capacity>
class SpscRing {
  static_assert(Capacity >= 2);

 public:
  // Producer side.
  bool push(T value) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t next = (tail + 1) % Capacity;
    if (next == head_.load(std::memory_order_acquire)) return false;  // full
    slots_[tail] = std::move(value);
    tail_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side.
  bool pop(T& out) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;  // empty
    out = std::move(slots_[head]);
    head_.store((head + 1) % Capacity, std::memory_order_release);
    return true;
  }
  // The oldest value, left in place (consumer side); null when empty.
  T* front() {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[head];
  }

  // How many values the queue holds at most.
  static constexpr std::size_t capacity() { return Capacity - 1; }

 private:
  std::array<T, Capacity> slots_{};
  alignas(64) std::atomic<std::size_t> head_{0};  // next to read (consumer)
  alignas(64) std::atomic<std::size_t> tail_{0};  // next to write (producer)
};

}  // namespace engine::desktop
