#pragma once

// The delivery's worker thread: takes one pack at a time from the main thread and brings
// it into the store (catalog, download, SHA-256, unpack, install), then leaves the outcome
// for the main thread to pick up. Everything slow happens here, never on the main thread;
// the main thread only hands orders in and takes results out, without waiting.
//
// The catalog is read at the first order and read again (conditionally: an unchanged one
// costs the source almost nothing) before the order after any failure, so that a source
// that changed is seen as it is now. An archive found Corrupt when downloaded whole, or
// NotFound, is not downloaded again for the same catalog entry: later orders for that pack
// fail at once with the same error until the catalog gives the pack another entry.
//
// Updates: each time the catalog is read and is new or changed, the worker compares it with
// the store and reports the stored packs it names with another digest (`outdated`). An
// Update order fetches such a pack's new archive like any other, verifies and unpacks it,
// and puts it beside the stored pack as its update (PackStore::Slot::Update); the stored
// pack is not touched. A Check order only reads the catalog again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/desktop/packs/catalog_signature.h"
#include "backends/desktop/packs/pack_archive.h"
#include "backends/desktop/packs/pack_formats.h"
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

enum class WorkKind { Fetch, Update, Check };

struct WorkResult {
  std::uint64_t order = 0;
  WorkKind kind = WorkKind::Fetch;
  // Stored packs the catalog read now names with another digest (or whose waiting update
  // it no longer names), to be brought up to date.
  std::vector<std::string> outdated;
  // An Update order that left a new version waiting: its digest, and the stored one's.
  std::string update_digest;
  std::string stored_digest;
  // The stored pack's assets, or why there are none.
  Result<PackContents> outcome{pack_failure(PackError::Internal, "not done")};
  FetchReport report;
};

class PackWorker {
 public:
  // `catalog_keys`: when not empty, a catalog is used only with a signature by one of them
  // (catalog_signature.h).
  PackWorker(std::unique_ptr<PackSource> source, PackStore store, UnpackLimits limits,
             std::vector<PublicKey> catalog_keys = {});
  // Interrupts the order in work (a transfer ends within a poll interval; unpacking and
  // hashing check between chunks) and joins the thread.
  ~PackWorker();
  PackWorker(const PackWorker&) = delete;
  PackWorker& operator=(const PackWorker&) = delete;

  // --- Main thread --------------------------------------------------------------------
  void submit(std::uint64_t order, std::string pack, WorkKind kind = WorkKind::Fetch);
  std::optional<WorkResult> take_result();
  // Of the order in work, 0..1: the download up to 0.9, then verifying, then unpacking.
  float progress() const { return progress_.load(std::memory_order_relaxed); }
  // Ends the download of an Update order in work soon (it fails as stopped, its bytes kept
  // for later); nothing for any other order. So that a missing pack does not wait for it.
  void pause_update();
  // Blocks until no order is waiting or in work, or `limit` has passed; true when idle.
  bool wait_until_idle(std::chrono::milliseconds limit);

 private:
  struct Order {
    std::uint64_t id = 0;
    std::string pack;
    WorkKind kind = WorkKind::Fetch;
  };

  // An archive not to download again while the catalog gives the pack this entry.
  struct Refusal {
    CatalogEntry entry;
    PackFailure failure;
  };

  void run();
  Result<PackContents> work(const Order& order, WorkResult& result);
  Result<PackContents> fetch_pack(const std::string& pack, const CatalogEntry& entry,
                                  PackStore::Slot slot, FetchReport& report);
  // The catalog, read when there is none yet or it is due to be read again; `outdated`
  // gets the stored packs that differ from a catalog read new.
  Result<void> ensure_catalog(std::vector<std::string>& outdated);
  std::vector<std::string> outdated_packs() const;
  // Whether `text`, the catalog just read, carries a signature by a trusted key.
  Result<void> check_signature(const std::string& text);

  // Worker thread only.
  std::unique_ptr<PackSource> source_;
  PackStore store_;
  UnpackLimits limits_;
  std::vector<PublicKey> catalog_keys_;
  std::string refused_catalog_;  // SHA-256 of the catalog text last refused for its signature
  std::string refused_store_;    // why the store was unusable at the last order; empty: it was not
  std::optional<SourceCatalog> catalog_;
  TextVersion catalog_version_;
  bool recheck_catalog_ = false;
  std::map<std::string, Refusal, std::less<>> refused_;
  // Left for after a result is handed over, so that the pack is usable sooner: syncing a
  // pack just put in place, removing its download.
  std::optional<std::pair<std::string, PackStore::Slot>> to_sync_;
  std::optional<std::filesystem::path> to_remove_;

  std::atomic<float> progress_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Order> orders_;
  std::deque<WorkResult> results_;
  bool busy_ = false;
  bool updating_ = false;  // the order in work is an Update
  std::thread thread_;     // last: it starts once everything above is built
};

}  // namespace engine::desktop
