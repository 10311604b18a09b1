/*
 * Delivers main-thread lines to the listeners at once and queues those of other threads until
 * drain().
 */
#include "engine/log.h"

#include <algorithm>

namespace engine {

void Log::write(std::string_view line) {
  if (std::this_thread::get_id() != main_thread_) {
    std::lock_guard lock(queue_mutex_);
    queued_.emplace_back(line);
    return;
  }
  deliver(line);
}

int Log::add_listener(Listener listener) {
  int id = next_id_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Log::remove_listener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Log::drain() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(queue_mutex_);
    // Swapped out so that listeners run without the lock held.
    lines.swap(queued_);
  }
  for (const auto& line : lines) deliver(line);
}

void Log::deliver(std::string_view line) {
  // A listener may add or remove listeners; iterate over a copy of the ids.
  auto snapshot = listeners_;
  // The copy holds the functions too: a listener removed during delivery still gets this line.
  for (auto& [id, listener] : snapshot) listener(line);
}

}  // namespace engine
