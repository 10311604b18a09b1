#include "backends/desktop/packs/pack_worker.h"

#include <exception>
#include <system_error>

#include "backends/desktop/packs/stream_hasher.h"

namespace engine::desktop {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kDownloadShare = 0.9f;
constexpr float kVerifiedProgress = 0.95f;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

WorkResult failure(std::uint64_t order, PackError error, std::string message) {
  WorkResult result;
  result.order = order;
  result.error = error;
  result.message = std::move(message);
  return result;
}

}  // namespace

PackWorker::PackWorker(std::unique_ptr<PackSource> source, PackStore store, UnpackLimits limits)
    : source_(std::move(source)),
      store_(std::move(store)),
      limits_(limits),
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

void PackWorker::submit(std::uint64_t order, std::string pack) {
  {
    std::lock_guard lock(mutex_);
    orders_.push_back(Order{order, std::move(pack)});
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
    }
    progress_ = 0;
    WorkResult result;
    try {
      result = work(order);
    } catch (const std::exception& error) {
      // Out of memory or a file system call that throws: the order fails, the thread lives.
      result = failure(order.id, PackError::Internal, error.what());
    }
    // After a failure the catalog is read again: the source may have changed since (a pack
    // published, replaced or moved), and the next attempt should see it as it is now.
    if (result.error != PackError::None) catalog_.reset();
    {
      std::lock_guard lock(mutex_);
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
      store_.sync(*to_sync_, &stopping_);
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

std::optional<WorkResult> PackWorker::ensure_catalog() {
  if (catalog_) return std::nullopt;
  std::string text;
  FetchResult fetched = source_->fetch_text(kCatalogFile, kMaxCatalogBytes, text);
  const std::string where = source_->location(kCatalogFile);
  if (!fetched.ok()) return failure(0, fetched.error, where + ": " + fetched.message);
  auto parsed = parse_catalog(text);
  if (auto* error = std::get_if<std::string>(&parsed))
    return failure(0, PackError::Corrupt, where + ": " + *error);
  catalog_ = std::move(std::get<SourceCatalog>(parsed));
  return std::nullopt;
}

WorkResult PackWorker::work(const Order& order) {
  const std::string& pack = order.pack;
  if (!store_ready_) {
    if (auto error = store_.prepare())
      return failure(order.id, PackError::InsufficientStorage, *error);
    store_.clear_staging();
    store_ready_ = true;
  }
  if (auto failed = ensure_catalog()) {
    failed->order = order.id;
    return std::move(*failed);
  }
  const CatalogEntry* found = catalog_->find(pack);
  if (!found)
    return failure(order.id, PackError::NotFound, "the catalog has no pack '" + pack + "'");
  const CatalogEntry entry = *found;
  const fs::path partial = store_.partial_file(pack, entry.sha256);
  store_.remove_other_partials(pack, partial);
  // Wrong data is not kept: a later attempt starts the download over.
  auto wrong_data = [&](std::string message) {
    std::error_code ec;
    fs::remove(partial, ec);
    return failure(order.id, PackError::Corrupt, std::move(message));
  };

  std::error_code ec;
  const std::uint64_t have = fs::exists(partial, ec) ? fs::file_size(partial, ec) : 0;
  const auto space = fs::space(store_.root(), ec);
  if (!ec && have < entry.size && space.available < entry.size - have)
    return failure(order.id, PackError::InsufficientStorage,
                   "the pack needs " + std::to_string(entry.size - have) +
                       " more bytes and the store has " + std::to_string(space.available) +
                       " free");

  WorkResult result;
  result.order = order.id;
  result.report.pack = pack;
  result.report.bytes = entry.size;

  // Download, hashed as it arrives.
  auto start = Clock::now();
  StreamHasher hasher;
  if (have > 0 && have <= entry.size) hasher.begin_with_file(partial, have);
  PackSource::Listener listener;
  listener.appended = [&](const char* data, std::size_t size, std::uint64_t bytes) {
    hasher.append(data, size);
    progress_.store(kDownloadShare * static_cast<float>(bytes) / static_cast<float>(entry.size),
                    std::memory_order_relaxed);
  };
  listener.restarted = [&] {
    hasher.restart();
    progress_.store(0, std::memory_order_relaxed);
  };
  const FetchResult fetched = source_->fetch_file(entry.file, entry.size, partial, listener);
  result.report.download_seconds = seconds_since(start);
  result.report.resumed_from = fetched.resumed_from;
  const std::string where = source_->location(entry.file);
  if (fetched.stopped) return failure(order.id, PackError::Internal, "stopped");
  if (fetched.error == PackError::Corrupt) return wrong_data(where + ": " + fetched.message);
  if (!fetched.ok()) return failure(order.id, fetched.error, where + ": " + fetched.message);

  // Verify.
  start = Clock::now();
  const auto size = fs::file_size(partial, ec);
  if (ec || size != entry.size)
    return wrong_data(where + ": the download is " + std::to_string(size) +
                      " bytes; the catalog says " + std::to_string(entry.size));
  const auto digest = hasher.finish(entry.size, &stopping_);
  if (stopping_) return failure(order.id, PackError::Internal, "stopped");
  if (!digest)
    return failure(order.id, PackError::InsufficientStorage, "the download cannot be read back");
  if (*digest != entry.sha256)
    return wrong_data(where + ": its SHA-256 is " + *digest + "; the catalog says " + entry.sha256);
  result.report.verify_seconds = seconds_since(start);
  progress_ = kVerifiedProgress;

  // Unpack and put in place.
  start = Clock::now();
  std::string error;
  auto staging = store_.make_staging(pack, error);
  if (!staging) return failure(order.id, PackError::InsufficientStorage, error);
  auto unpacked = unpack_pack_archive(partial, pack, *staging, limits_, &stopping_);
  if (auto* failed = std::get_if<UnpackFailure>(&unpacked)) {
    fs::remove_all(*staging, ec);
    if (failed->stopped) return failure(order.id, PackError::Internal, "stopped");
    if (failed->error == PackError::Corrupt) return wrong_data(where + ": " + failed->message);
    return failure(order.id, failed->error, failed->message);
  }
  if (auto failed = store_.install(pack, *staging, std::get<UnpackedPack>(unpacked), entry.sha256))
    return failure(order.id, PackError::InsufficientStorage, *failed);
  to_remove_ = partial;
  std::string problem;
  result.contents = store_.load(pack, &problem);
  if (!result.contents)
    return failure(order.id, PackError::InsufficientStorage,
                   "the stored pack cannot be read back: " + problem);
  result.report.unpack_seconds = seconds_since(start);
  to_sync_ = pack;
  progress_ = 1;
  return result;
}

}  // namespace engine::desktop
