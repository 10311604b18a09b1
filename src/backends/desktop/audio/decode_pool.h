#pragma once

// A few threads that decode sound clips one after another, so that a level's worth of
// clips asked for at once decodes on two or three threads instead of one thread each.
// Work is taken in the order it was given; the destructor finishes what was given, then
// joins.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::desktop {

class DecodePool {
 public:
  explicit DecodePool(int threads);
  ~DecodePool();
  DecodePool(const DecodePool&) = delete;
  DecodePool& operator=(const DecodePool&) = delete;

  void submit(std::function<void()> work);
  std::size_t threads() const { return threads_.size(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine::desktop
