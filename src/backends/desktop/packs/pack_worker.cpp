#include "backends/desktop/packs/pack_worker.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "backends/desktop/packs/sha256.h"
#include "backends/desktop/packs/trailing_hasher.h"

namespace engine::desktop {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kDownloadShare = 0.9f;
constexpr float kVerifiedProgress = 0.95f;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

PackWorker::PackWorker(std::unique_ptr<PackSource> source, PackStore store, UnpackLimits limits,
                       std::vector<PublicKey> catalog_keys)
    : source_(std::move(source)),
      store_(std::move(store)),
      limits_(limits),
      catalog_keys_(std::move(catalog_keys)),
      thread_([this] { run(); }) {}

PackWorker::~PackWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  source_->interrupt();
  wake_.notify_all();
  thread_.join();
}

void PackWorker::submit(std::uint64_t order, std::string pack, WorkKind kind) {
  {
    std::lock_guard lock(mutex_);
    orders_.push_back(Order{order, std::move(pack), kind});
  }
  wake_.notify_one();
}

std::optional<WorkResult> PackWorker::take_result() {
  std::lock_guard lock(mutex_);
  if (results_.empty()) return std::nullopt;
  WorkResult result = std::move(results_.front());
  results_.pop_front();
  return result;
}

void PackWorker::pause_update() {
  std::lock_guard lock(mutex_);
  if (updating_) source_->interrupt();
}

bool PackWorker::wait_until_idle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit, [&] { return orders_.empty() && !busy_; });
}

void PackWorker::run() {
  for (;;) {
    Order order;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !orders_.empty(); });
      if (stopping_) return;
      order = std::move(orders_.front());
      orders_.pop_front();
      busy_ = true;
      updating_ = order.kind == WorkKind::Update;
      // Under the lock that stopping_ is set under: an interrupt for a shutdown comes after.
      source_->resume();
    }
    progress_ = 0;
    WorkResult result;
    result.order = order.id;
    result.kind = order.kind;
    result.report.pack = order.pack;
    try {
      result.outcome = work(order, result);
    } catch (const std::exception& error) {
      // Out of memory or a file system call that throws: the order fails, the thread lives.
      result.outcome = pack_failure(PackError::Internal, error.what());
    }
    // After a failure the catalog is read again: the source may have changed since (a pack
    // published, replaced or moved), and the next attempt should see it as it is now.
    if (!result.outcome) recheck_catalog_ = true;
    {
      std::lock_guard lock(mutex_);
      updating_ = false;
      results_.push_back(std::move(result));  // the main thread may take it from now on
    }
    // The pack is usable as soon as it is in place; the disk catches up here, before the
    // next order (see PackStore: a crash before this ends leaves a pack the store refuses).
    if (to_remove_) {
      std::error_code ec;
      fs::remove(*to_remove_, ec);
      to_remove_.reset();
    }
    if (to_sync_) {
      store_.sync(to_sync_->first, to_sync_->second, &stopping_);
      to_sync_.reset();
    }
    {
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    idle_.notify_all();
  }
}

// [SECTION] One pack --------------------------------------------------------------------------

std::vector<std::string> PackWorker::outdated_packs() const {
  std::vector<std::string> outdated;
  for (const auto& [pack, entry] : catalog_->packs) {
    const std::string stored = store_.stored_digest(pack);
    if (stored.empty()) continue;  // not stored (or a copy that is fetched again anyway)
    const bool waiting = store_.has_update(pack);
    if (stored != entry.sha256 ? store_.update_digest(pack) != entry.sha256 : waiting)
      outdated.push_back(pack);
  }
  return outdated;
}

Result<void> PackWorker::ensure_catalog(std::vector<std::string>& outdated) {
  if (catalog_ && !recheck_catalog_) return {};
  auto fetched = source_->fetch_text(kCatalogFile, kMaxCatalogBytes,
                                     catalog_ ? catalog_version_ : TextVersion{});
  const std::string where = source_->location(kCatalogFile);
  if (!fetched) return fetched.error().at(where);
  if (fetched->unchanged && catalog_) {
    recheck_catalog_ = false;
    return {};
  }
  // A catalog that is not signed as it should be is not used, and the one read before (if
  // any) stays: the game keeps what it has. The next attempt reads both files again.
  if (auto signed_ = check_signature(fetched->text); !signed_) return signed_.error().at(where);
  recheck_catalog_ = false;
  auto parsed = parse_catalog(fetched->text);
  if (!parsed) {
    catalog_.reset();
    return parsed.error().at(where);
  }
  catalog_ = std::move(*parsed);
  catalog_version_ = fetched->version;
  outdated = outdated_packs();
  return {};
}

Result<void> PackWorker::check_signature(const std::string& text) {
  if (catalog_keys_.empty()) return {};
  auto signature = source_->fetch_text(kSignatureFile, kMaxSignatureBytes);
  Result<void> verdict =
      signature ? verify_catalog(text, signature->text, catalog_keys_)
                : Result<void>(pack_failure(PackError::Corrupt,
                                            "no signature (" + signature.error().message +
                                                "); a catalog this build takes is signed"));
  if (verdict) {
    refused_catalog_.clear();
    return verdict;
  }
  // Said once: the same catalog refused again (at every later attempt) is not logged again.
  PackFailure failure = verdict.release_error();
  const std::string digest = sha256_hex(text);
  failure.said = digest == refused_catalog_;
  refused_catalog_ = digest;
  return failure;
}

Result<PackContents> PackWorker::work(const Order& order, WorkResult& result) {
  const std::string& pack = order.pack;
  FetchReport& report = result.report;
  // Every order, not once: the store's work folders are checked to be its own each time.
  // Said once: the same reason again (at every later attempt) is not logged again.
  if (auto ready = store_.prepare(); !ready) {
    PackFailure failure = ready.release_error();
    failure.said = failure.message == refused_store_;
    refused_store_ = failure.message;
    return failure;
  }
  refused_store_.clear();
  if (order.kind == WorkKind::Check) recheck_catalog_ = true;
  if (auto read = ensure_catalog(result.outdated); !read) return read.release_error();
  if (order.kind == WorkKind::Check) {
    // Also when the catalog is unchanged: an update that failed is found again.
    result.outdated = outdated_packs();
    return PackContents{};
  }
  const CatalogEntry* found = catalog_->find(pack);
  if (!found) return pack_failure(PackError::NotFound, "the catalog has no pack '" + pack + "'");
  const CatalogEntry entry = *found;

  auto slot = PackStore::Slot::Stored;
  if (order.kind == WorkKind::Update) {
    // The catalog may have moved on since the pack was found outdated.
    result.stored_digest = store_.stored_digest(pack);
    if (result.stored_digest == entry.sha256) {
      store_.remove_update(pack);  // back to what is stored: an update would go backwards
      return PackContents{};
    }
    if (store_.update_digest(pack) == entry.sha256) return PackContents{};
    slot = PackStore::Slot::Update;
  }

  if (auto it = refused_.find(pack); it != refused_.end()) {
    if (it->second.entry == entry)
      return pack_failure(it->second.failure.code,
                          "not fetched again until the catalog changes its entry; at an earlier "
                          "attempt: " +
                              it->second.failure.message);
    refused_.erase(it);  // a new entry: a new chance
  }

  report.bytes = entry.size;
  auto fetched = fetch_pack(pack, entry, slot, report);
  if (!fetched && !fetched.error().stopped) {
    // Wrong data whole from the source, or no archive at all: asking again for the same
    // entry would give the same answer, at the cost of the whole download each time. A
    // download that went on from an earlier attempt may hold bad bytes of its own, so it
    // gets one more try from the start first.
    const PackError code = fetched.error().code;
    if (code == PackError::NotFound || (code == PackError::Corrupt && report.resumed_from == 0))
      refused_.insert_or_assign(pack, Refusal{entry, fetched.error()});
  }
  if (fetched && slot == PackStore::Slot::Update) result.update_digest = entry.sha256;
  return fetched;
}

Result<PackContents> PackWorker::fetch_pack(const std::string& pack, const CatalogEntry& entry,
                                            PackStore::Slot slot, FetchReport& report) {
  const fs::path partial = store_.partial_file(pack, entry.sha256);
  store_.remove_other_partials(pack, partial);
  store_.clear_odd_partial(partial);  // a link or a folder there: removed, started over
  const std::string where = source_->location(entry.file);
  // Wrong data is not kept: a later attempt starts the download over.
  auto wrong_data = [&](const PackFailure& failure) {
    std::error_code ec;
    fs::remove(partial, ec);
    return failure.at(where);
  };

  std::error_code ec;
  const std::uint64_t have = fs::is_regular_file(partial, ec) ? fs::file_size(partial, ec) : 0;
  report.resumed_from = have <= entry.size ? have : 0;
  const auto space = fs::space(store_.root(), ec);
  if (!ec && have < entry.size && space.available < entry.size - have)
    return pack_failure(PackError::InsufficientStorage,
                        "the pack needs " + std::to_string(entry.size - have) +
                            " more bytes and the store has " + std::to_string(space.available) +
                            " free");

  // Download, hashed as it arrives.
  auto start = Clock::now();
  TrailingHasher hasher(partial, have <= entry.size ? have : 0);
  PackSource::Listener listener;
  listener.appended = [&](const char*, std::size_t, std::uint64_t bytes) {
    hasher.grew(bytes);
    progress_.store(kDownloadShare * static_cast<float>(bytes) / static_cast<float>(entry.size),
                    std::memory_order_relaxed);
  };
  listener.restarted = [&] {
    hasher.restart();
    report.resumed_from = 0;
    progress_.store(0, std::memory_order_relaxed);
  };
  auto fetched = source_->fetch_file(entry.file, entry.size, partial, listener);
  report.download_seconds = seconds_since(start);
  if (!fetched) {
    if (fetched.error().code == PackError::Corrupt) return wrong_data(fetched.release_error());
    return fetched.error().at(where);
  }
  report.resumed_from = fetched->resumed_from;

  // Verify.
  start = Clock::now();
  const auto size = fs::file_size(partial, ec);
  if (ec || size != entry.size)
    return wrong_data(pack_failure(PackError::Corrupt, "the download is " + std::to_string(size) +
                                                           " bytes; the catalog says " +
                                                           std::to_string(entry.size)));
  auto digest = hasher.finish(entry.size, &stopping_);
  if (!digest) return digest.release_error();
  if (*digest != entry.sha256)
    return wrong_data(pack_failure(
        PackError::Corrupt, "its SHA-256 is " + *digest + "; the catalog says " + entry.sha256));
  report.verify_seconds = seconds_since(start);
  progress_ = kVerifiedProgress;

  // Unpack and put in place, within the size the catalog says the pack unpacks to.
  start = Clock::now();
  auto staging = store_.make_staging(pack);
  if (!staging) return staging.release_error();
  UnpackLimits limits = limits_;
  limits.max_total_bytes = std::min(limits.max_total_bytes, entry.unpack_limit());
  auto unpacked = unpack_pack_archive(partial, pack, *staging, limits, &stopping_);
  if (!unpacked) {
    fs::remove_all(*staging, ec);
    if (unpacked.error().code == PackError::Corrupt) return wrong_data(unpacked.release_error());
    return unpacked.release_error();
  }
  if (auto installed = store_.install(pack, *staging, *unpacked, entry.sha256, slot); !installed)
    return installed.release_error();
  to_remove_ = partial;
  report.unpack_seconds = seconds_since(start);
  to_sync_ = {pack, slot};
  progress_ = 1;
  if (slot == PackStore::Slot::Update) return std::move(unpacked->contents);
  auto contents = store_.load(pack);
  if (!contents)
    return pack_failure(PackError::InsufficientStorage,
                        "the stored pack cannot be read back: " + contents.error().message);
  return contents;
}

}  // namespace engine::desktop
