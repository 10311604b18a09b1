#include "backends/desktop/packs/trailing_hasher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace engine::desktop {

TrailingHasher::TrailingHasher(std::filesystem::path file, std::uint64_t kept)
    : file_(std::move(file)), written_(kept), sha_(std::in_place), thread_([this] { run(); }) {}

TrailingHasher::~TrailingHasher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TrailingHasher::grew(std::uint64_t bytes) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    written_ = bytes;
    wake = idle_ && written_ >= hashed_ + kWakeBytes;
  }
  if (wake) changed_.notify_all();
}

void TrailingHasher::restart() {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    written_ = 0;
  }
  changed_.notify_all();
}

Result<std::string> TrailingHasher::finish(std::uint64_t size, const std::atomic<bool>* stop) {
  std::unique_lock lock(mutex_);
  changed_.notify_all();  // the last bytes, fewer than kWakeBytes, are waiting
  // In slices, so that a shutdown is heard while a large download is still being hashed.
  while (!changed_.wait_for(lock, std::chrono::milliseconds(50), [&] {
    // The thread has seen the last restart, and has read all it can of the file since.
    return idle_ && hashed_generation_ == generation_ && (unreadable_ || hashed_ >= written_);
  })) {
    if (stop && stop->load(std::memory_order_relaxed)) return stopped_failure();
  }
  if (unreadable_ || hashed_ != size)
    return pack_failure(PackError::InsufficientStorage, "the download cannot be read back");
  return sha_->hex_digest();
}

void TrailingHasher::run() {
  // The download is the store's own regular file: never a link, never waited on.
  int fd = -1;
  std::vector<char> buffer(1 << 20);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] {
      return stop_ || generation_ != hashed_generation_ || (!unreadable_ && written_ > hashed_);
    });
    if (stop_) break;
    if (generation_ != hashed_generation_) {
      // The file was emptied: start over, and read nothing until the writer says so.
      hashed_generation_ = generation_;
      sha_.emplace();
      hashed_ = 0;
      unreadable_ = false;
      changed_.notify_all();
      continue;
    }
    const std::uint64_t want = std::min<std::uint64_t>(written_ - hashed_, buffer.size());
    const std::uint64_t at = hashed_;
    const int generation = hashed_generation_;
    idle_ = false;
    lock.unlock();

    if (fd < 0) fd = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ssize_t got = -1;
    if (fd >= 0) {
      do {
        got = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
      } while (got < 0 && errno == EINTR);
    }
    if (got > 0) sha_->update(buffer.data(), static_cast<std::size_t>(got));
    lock.lock();
    idle_ = true;
    if (generation != generation_) continue;  // emptied meanwhile: the next turn starts over
    if (got <= 0) {
      unreadable_ = true;
    } else {
      hashed_ += static_cast<std::uint64_t>(got);
    }
    changed_.notify_all();
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace engine::desktop
