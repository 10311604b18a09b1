/*
 * Hashes a download on a worker thread fed through a queue of pieces. append and begin_with_file
 * add pieces, run takes them in order, and finish waits for an empty queue and an idle worker
 * before it reads the digest. Each piece carries the generation it was queued in; restart raises
 * the number, which makes the worker drop the old hash at the next piece. The mutex guards the
 * queue and flags, while working_ keeps finish away from the hash itself.
 */
#include "backends/desktop/packs/stream_hasher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace engine::desktop {

// sha_ is built at once because both generations start at 0, so the first piece does not trigger
// the reset in run.
StreamHasher::StreamHasher() : sha_(std::in_place), thread_([this] { run(); }) {}

StreamHasher::~StreamHasher() {
  {
    std::lock_guard lock(mutex_);
    // stop_ goes ahead of the queue: waiting pieces are dropped, and join waits only for the one
    // in hand.
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void StreamHasher::begin_with_file(const std::filesystem::path& file, std::uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    // Only the path is queued, so the file must keep these bytes until the worker reads them. This
    // has to be the first piece of its generation, as hash_file reads from offset hashed_.
    queue_.push_back(Piece{generation_, {}, file, bytes});
  }
  changed_.notify_all();
}

void StreamHasher::append(const char* data, std::size_t size) {
  std::unique_lock lock(mutex_);
  // The limit is checked before the piece is added, so with 31 MiB queued a piece of 2 MiB still
  // goes in and makes 33.
  changed_.wait(lock, [&] { return stop_ || queued_bytes_ < kMaxQueuedBytes; });
  if (stop_) return;
  std::vector<char> bytes;
  if (!spare_.empty()) {
    bytes = std::move(spare_.back());  // reused, so that pieces cost no fresh pages
    spare_.pop_back();
  }
  bytes.assign(data, data + size);
  queued_bytes_ += size;
  queue_.push_back(Piece{generation_, std::move(bytes), {}, 0});
  lock.unlock();
  changed_.notify_all();
}

void StreamHasher::restart() {
  {
    std::lock_guard lock(mutex_);
    // A piece already in the worker's hands still goes into the old hash, which is thrown away
    // when the first piece of the new generation arrives.
    ++generation_;
    for (auto& piece : queue_) {
      queued_bytes_ -= piece.bytes.size();
      if (piece.bytes.capacity() > 0) spare_.push_back(std::move(piece.bytes));
    }
    queue_.clear();
  }
  changed_.notify_all();
}

std::optional<std::string> StreamHasher::finish(std::uint64_t size, const std::atomic<bool>* stop) {
  std::unique_lock lock(mutex_);
  // In slices, so that a shutdown is heard while a large download is still being hashed.
  while (!changed_.wait_for(lock, std::chrono::milliseconds(50),
                            [&] { return queue_.empty() && !working_; })) {
    if (stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
  }
  // The numbers differ when nothing was queued since the last restart: sha_ then still holds the
  // old bytes and must not be read.
  if (hashed_generation_ != generation_)
    return size == 0 ? std::optional(sha256_hex("")) : std::nullopt;
  if (unreadable_ || hashed_ != size) return std::nullopt;
  return sha_->hex_digest();
}

void StreamHasher::hash_file(const std::filesystem::path& file, std::uint64_t bytes) {
  // The download is the store's own regular file: never a link, never waited on.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    unreadable_ = true;
    return;
  }
  std::vector<char> buffer(1 << 20);
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, buffer.data(), std::min<std::uint64_t>(bytes, buffer.size()),
                                static_cast<off_t>(hashed_));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ends before the promised bytes, which counts as unreadable just like an
    // error.
    if (got <= 0) {
      unreadable_ = true;
      break;
    }
    sha_->update(buffer.data(), static_cast<std::size_t>(got));
    hashed_ += static_cast<std::uint64_t>(got);
    bytes -= static_cast<std::uint64_t>(got);
  }
  ::close(fd);
}

void StreamHasher::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Piece piece = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= piece.bytes.size();
    // Set under the same lock that took the piece off, so finish cannot see an empty queue while a
    // piece is still unhashed.
    working_ = true;
    if (piece.generation != hashed_generation_) {
      hashed_generation_ = piece.generation;
      sha_.emplace();
      hashed_ = 0;
      unreadable_ = false;
    }
    lock.unlock();
    changed_.notify_all();  // room in the queue for the transfer

    if (piece.file.empty()) {
      sha_->update(piece.bytes.data(), piece.bytes.size());
      hashed_ += piece.bytes.size();
    } else {
      hash_file(piece.file, piece.file_bytes);
    }

    lock.lock();
    working_ = false;
    // File pieces have no buffer to keep. Beyond 16 spares a buffer is freed with its piece.
    if (piece.bytes.capacity() > 0 && spare_.size() < 16) spare_.push_back(std::move(piece.bytes));
    changed_.notify_all();
  }
}

}  // namespace engine::desktop
