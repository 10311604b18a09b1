#pragma once

// SHA-256 of a download as it is written, on a thread of its own that reads the file behind
// its writer: the transfer only says how far the file has grown, so that checking the
// download needs no second pass after it and costs the transfer no copy and no wait (the
// bytes just written are still in the page cache; reading them back is a copy from memory
// on another core). Handing the hash thread a copy of each piece instead cost the transfer
// a fifth of its speed against libcurl alone (bench: pack_fetch_vs_libcurl_ratio).
//
// The thread is woken once kWakeBytes are waiting, not at every piece, to keep the
// transfer's futex calls few.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/sha256.h"

namespace engine::desktop {

class TrailingHasher {
 public:
  static constexpr std::uint64_t kWakeBytes = 2u << 20;

  // Hashes `file` from its start; the download holds `kept` bytes already.
  TrailingHasher(std::filesystem::path file, std::uint64_t kept);
  ~TrailingHasher();  // a digest not taken is dropped
  TrailingHasher(const TrailingHasher&) = delete;
  TrailingHasher& operator=(const TrailingHasher&) = delete;

  // The file now holds `bytes` (it only grows, but for `restart`).
  void grew(std::uint64_t bytes);
  // The file was emptied to start over: what was hashed so far does not count.
  void restart();
  // Waits until the file's first `size` bytes are hashed; their digest. InsufficientStorage
  // when the file cannot be read back or holds fewer; stopped when `stop` became true.
  Result<std::string> finish(std::uint64_t size, const std::atomic<bool>* stop = nullptr);

 private:
  void run();

  const std::filesystem::path file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t written_ = 0;  // the file's size as the writer last said
  int generation_ = 0;         // bumped by restart
  bool stop_ = false;
  // The thread's own, read by `finish` once the thread is idle.
  int hashed_generation_ = 0;
  std::uint64_t hashed_ = 0;
  bool unreadable_ = false;
  bool idle_ = true;
  std::optional<Sha256> sha_;
  std::thread thread_;  // last: it starts once everything above is built
};

}  // namespace engine::desktop
