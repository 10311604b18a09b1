#pragma once

// Desktop level pack delivery: packs fetched from a folder or an HTTP(S) server, verified
// and kept in the device's pack store (docs/packs.md).
//
// Implements: PackDelivery, PackRequest and LevelPack (StoredLevelPack).
//   - A pack whole in the store is given at once: `retrieve` returns a request that is
//     already done, with the pack, and asks nothing of the source.
//   - Any other pack is fetched on a worker thread (PackWorker), one pack at a time: the
//     catalog when there is none yet, the archive into a download file (going on after a
//     cut-off where the server allows), its size and SHA-256 checked against the catalog,
//     every entry checked and unpacked into staging, then put in place in one rename. Only
//     then is the request done with no error. Several retrievals of one pack share one
//     fetch; each gets its own pack.
//   - Requests change only in `poll` (main thread): progress, then done with an error or a
//     pack. The main thread never waits on the worker.
//   - Errors: NetworkUnavailable (the source cannot be reached, an answer outside 2xx but
//     404/410, a dropped or stalled transfer), NotFound (no such pack in the catalog or on
//     the source, or no catalog), Corrupt (the catalog, the archive or the download is not
//     what it should be: nothing of it is kept), InsufficientStorage (the store cannot be
//     written: no space, or the disk refused). Internal: a fault of the service itself.
//   - An archive found Corrupt (downloaded whole) or NotFound is not downloaded again for
//     the same catalog entry: later attempts re-read the catalog (conditionally, so an
//     unchanged one costs a 304) and fail at once with the same error until it changes.
//   - Pacing: after a failed attempt the next one waits, in `poll` time, 0.5 s, then 1, 2, …
//     up to 30 s between failures in a row; a success resets it. A retrieval made meanwhile
//     waits in its request (not done, progress 0), then proceeds.
//
//   - Updates: the catalog is read again at the first poll and then every
//     `update_check_interval` seconds (conditionally). A stored pack it names with another
//     digest is fetched again in the background, once no missing pack has been asked for a
//     while, verified, and kept beside the stored one as its update; the stored pack is
//     given meanwhile, online or not. The update replaces it at a retrieval of the pack
//     while nothing taken from the stored pack is alive (see StoredLevelPack's lease): in
//     the game, when a level starts again after its pack was unloaded, or at the next
//     launch. Never under a part that plays from it.
//
// Does not implement: fetching several packs at once; cancelling a fetch nobody waits for
// (it goes on and lands in the store); removing packs from the store. (An update's
// download is paused for a missing pack and goes on later from where it stopped.)

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/packs/pack_requests.h"
#include "backends/desktop/packs/pack_archive.h"
#include "backends/desktop/packs/pack_source.h"
#include "backends/desktop/packs/pack_store.h"
#include "backends/desktop/packs/pack_worker.h"
#include "engine/platform/packs.h"

namespace engine::desktop {

struct DesktopPackOptions {
  std::filesystem::path store;  // the device's pack store (made when missing)
  UnpackLimits unpack;
  // One line for each retrieval that failed or fetched, and for a stored pack found broken.
  std::function<void(std::string_view line)> log;
  // Each pack fetched from the source, with its timings (main thread, in `poll`).
  std::function<void(const FetchReport& report)> on_fetched;
  // Each stored pack replaced by its update, with the digests of the archives the old and
  // the new version came from (main thread, in `retrieve`).
  std::function<void(std::string_view pack, std::string_view from, std::string_view to)> on_updated;
  // When not empty, catalogs must be signed by one of these keys (catalog_signature.h);
  // by default the keys the game was built with.
  std::vector<PublicKey> catalog_keys = built_catalog_keys();
  // Seconds of `poll` time between two reads of the catalog for updates.
  double update_check_interval = 600;
  // Seconds without a missing pack asked for before an update's download starts.
  double update_quiet_time = 5;
};

class DesktopPackDelivery final : public PackDelivery {
 public:
  static constexpr double kFirstRetryDelay = 0.5;  // seconds
  static constexpr double kMaxRetryDelay = 30;

  DesktopPackDelivery(std::unique_ptr<PackSource> source, DesktopPackOptions options);
  ~DesktopPackDelivery() override;

  std::shared_ptr<PackRequest> retrieve(std::string_view name) override;
  void poll(double now) override;

  // --- Tools and tests ----------------------------------------------------------------
  // Blocks until the worker has nothing in work, or `limit` has passed; true when idle.
  // (The simulator uses it so that a real fetch takes no simulated time.)
  bool wait_until_idle(std::chrono::milliseconds limit);
  // Fetches handed to the worker so far.
  int attempts() const { return attempts_; }
  // The `poll` time before which no new fetch starts (after failures); -inf when none.
  double next_attempt_at() const { return next_attempt_at_; }

 private:
  struct Job {
    std::uint64_t id = 0;
    std::string pack;
    common::PackRequests requests;
    WorkKind kind = WorkKind::Fetch;
  };

  Job* job_for(std::string_view pack);
  void start_next();
  void deliver(const WorkResult& result);
  void deliver_fetch(Job& job, const WorkResult& result);
  void note_failure(Job& job, const PackFailure& failure);
  // The stored pack's update put in place, when one waits and nothing uses the pack.
  void apply_update(std::string_view name);
  std::shared_ptr<LevelPack> stored_pack(std::string_view name, const PackContents& contents);
  void log(const std::string& line) const;

  DesktopPackOptions options_;
  PackStore store_;
  std::unique_ptr<PackWorker> worker_;
  std::deque<Job> waiting_;
  std::optional<Job> in_work_;
  std::deque<std::string> updates_;  // stored packs to bring up to date, after the missing
  // The lease of each pack's stored version handed out (StoredLevelPack).
  std::map<std::string, std::weak_ptr<const void>, std::less<>> leases_;
  std::uint64_t next_job_id_ = 1;
  int attempts_ = 0;
  int failures_in_row_ = 0;
  double now_ = 0;
  double next_attempt_at_ = -std::numeric_limits<double>::infinity();
  double next_check_at_ = -std::numeric_limits<double>::infinity();
  double last_fetch_at_ = -std::numeric_limits<double>::infinity();
};

// A delivery for `source` (a folder, or an http:// or https:// URL), or why there is none.
Result<std::unique_ptr<DesktopPackDelivery>> make_desktop_pack_delivery(
    std::string_view source, DesktopPackOptions options, const TransferLimits& limits = {});

}  // namespace engine::desktop
