#pragma once

// The engine's log sink: plain text lines delivered to listeners.
//
// Lines written on the main thread reach the listeners at once. Lines written on any other
// thread (the push client's) are queued and delivered on the main thread at the start of
// the next frame, so listeners never run concurrently and traces stay ordered.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class Log {
 public:
  using Listener = std::function<void(std::string_view line)>;

  Log() : main_thread_(std::this_thread::get_id()) {}

  void write(std::string_view line);
  int add_listener(Listener listener);
  void remove_listener(int id);
  // Delivers queued lines from other threads. Main thread only.
  void drain();

 private:
  void deliver(std::string_view line);

  std::thread::id main_thread_;
  std::mutex queue_mutex_;
  std::vector<std::string> queued_;
  std::vector<std::pair<int, Listener>> listeners_;
  int next_id_ = 1;
};

}  // namespace engine
