#pragma once

// The delivery's worker thread: takes one pack at a time from the main thread and brings
// it into the store (catalog, download, SHA-256, unpack, install), then leaves the outcome
// for the main thread to pick up. Everything slow happens here, never on the main thread;
// the main thread only hands orders in and takes results out, without waiting.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backends/desktop/packs/pack_archive.h"
#include "backends/desktop/packs/pack_catalog.h"
#include "backends/desktop/packs/pack_source.h"
#include "backends/desktop/packs/pack_store.h"
#include "engine/platform/packs.h"

namespace engine::desktop {

// How one retrieval that went to the source went, with the time of each stage.
struct FetchReport {
  std::string pack;
  std::uint64_t bytes = 0;         // the archive's size
  std::uint64_t resumed_from = 0;  // bytes kept from an earlier attempt
  double download_seconds = 0;
  double verify_seconds = 0;
  double unpack_seconds = 0;  // unpacking and putting the pack in place
};

struct WorkResult {
  std::uint64_t order = 0;
  PackError error = PackError::None;
  std::string message;                   // why it failed
  std::optional<PackContents> contents;  // the stored pack's assets, when it did not
  FetchReport report;
};

class PackWorker {
 public:
  PackWorker(std::unique_ptr<PackSource> source, PackStore store, UnpackLimits limits);
  // Interrupts the order in work (a transfer ends within a poll interval; unpacking and
  // hashing check between chunks) and joins the thread.
  ~PackWorker();
  PackWorker(const PackWorker&) = delete;
  PackWorker& operator=(const PackWorker&) = delete;

  // --- Main thread --------------------------------------------------------------------
  void submit(std::uint64_t order, std::string pack);
  std::optional<WorkResult> take_result();
  // Of the order in work, 0..1: the download up to 0.9, then verifying, then unpacking.
  float progress() const { return progress_.load(std::memory_order_relaxed); }
  // Blocks until no order is waiting or in work, or `limit` has passed; true when idle.
  bool wait_until_idle(std::chrono::milliseconds limit);

 private:
  struct Order {
    std::uint64_t id = 0;
    std::string pack;
  };

  void run();
  WorkResult work(const Order& order);
  // The catalog, fetched when there is none yet; the error of that fetch otherwise.
  std::optional<WorkResult> ensure_catalog();

  // Worker thread only.
  std::unique_ptr<PackSource> source_;
  PackStore store_;
  UnpackLimits limits_;
  std::optional<SourceCatalog> catalog_;
  bool store_ready_ = false;
  // Left for after a result is handed over, so that the pack is usable sooner: syncing a
  // pack just put in place, removing its download.
  std::optional<std::string> to_sync_;
  std::optional<std::filesystem::path> to_remove_;

  std::atomic<float> progress_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Order> orders_;
  std::deque<WorkResult> results_;
  bool busy_ = false;
  std::thread thread_;  // last: it starts once everything above is built
};

}  // namespace engine::desktop
