#pragma once

// SHA-256 of a download as it arrives, on a thread of its own: the transfer hands over a
// copy of each piece it writes and goes on at once, so that checking the download needs
// no second pass over the file and costs the transfer (almost) nothing. Reading the file
// behind the writer instead slowed the transfer by half, and hashing on the transfer's own
// thread by a third.
//
// At most kMaxQueuedBytes wait to be hashed; a transfer faster than hashing then waits,
// so memory stays bounded on a slow device.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backends/desktop/packs/pack_result.h"
#include "backends/desktop/packs/sha256.h"

namespace engine::desktop {

class StreamHasher {
 public:
  static constexpr std::size_t kMaxQueuedBytes = 32u << 20;

  StreamHasher();
  ~StreamHasher();  // a digest not taken is dropped
  StreamHasher(const StreamHasher&) = delete;
  StreamHasher& operator=(const StreamHasher&) = delete;

  // The download starts with the first `bytes` of `file`, kept from an earlier attempt.
  void begin_with_file(const std::filesystem::path& file, std::uint64_t bytes);
  void append(const char* data, std::size_t size);
  // The download was emptied to start over: what was given so far does not count.
  void restart();
  // Waits until everything given is hashed; its digest when it was `size` bytes in all.
  // InsufficientStorage when it was not or the kept file could not be read back; stopped
  // when `stop` became true.
  Result<std::string> finish(std::uint64_t size, const std::atomic<bool>* stop = nullptr);

 private:
  struct Piece {
    int generation = 0;
    std::vector<char> bytes;
    std::filesystem::path file;  // instead of bytes: the first `file_bytes` of this file
    std::uint64_t file_bytes = 0;
  };
  void run();
  void hash_file(const std::filesystem::path& file, std::uint64_t bytes);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> queue_;
  std::vector<std::vector<char>> spare_;  // hashed buffers, kept for reuse
  std::size_t queued_bytes_ = 0;
  int generation_ = 0;
  bool working_ = false;  // the thread is hashing a piece taken off the queue
  bool stop_ = false;
  // The hash of the current generation: used by the thread while it works, and by
  // `finish` once the queue is empty and the thread idle.
  int hashed_generation_ = 0;
  std::optional<Sha256> sha_;
  std::uint64_t hashed_ = 0;
  bool unreadable_ = false;
  std::thread thread_;  // last: it starts once everything above is built
};

}  // namespace engine::desktop
