/*
 * Worker threads share one locked queue: submit appends a task and wakes one worker, which runs it
 * with the lock released, so tasks can overlap.
 */
#include "backends/desktop/audio/decode_pool.h"

#include <algorithm>

namespace engine::desktop {

DecodePool::DecodePool(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { run(); });
}

DecodePool::~DecodePool() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a worker between testing the condition and falling asleep cannot miss
    // the wake-up.
    quit_ = true;
  }
  changed_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void DecodePool::submit(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
  }
  changed_.notify_one();
}

void DecodePool::run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return quit_ || !work_.empty(); });
      if (work_.empty()) return;  // quitting, and nothing left to do
      work = std::move(work_.front());
      work_.pop_front();
    }
    work();
  }
}

}  // namespace engine::desktop
