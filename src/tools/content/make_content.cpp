/*
 * Makes the catalogue's assets on a pool of threads and keeps a JSON record of the recipe and size
 * of each, so that a later run makes only what differs. make_content checks its options, reads the
 * record and splits the catalogue into files that are up to date and work to do. Workers take
 * items through an atomic index and enter their results under one mutex. Meanwhile the calling
 * thread reports progress and saves the record from time to time, then joins the workers and saves
 * it a last time.
 */
#include "tools/content/make_content.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "tools/content/worker_count.h"

namespace content {

namespace {

namespace fs = std::filesystem;
using game::MediaAsset;

// The size in bytes stands for the file's content: a file whose recipe and size both match counts
// as unchanged.
struct Made {
  std::string recipe;
  std::uintmax_t size = 0;
};

// DIR/made.json: {"format": 1, "assets": {"level4/Level4Part3_r0.mp4": {"recipe": …, "size": …}}}.
// A record that cannot be read counts as empty: everything is made again.
std::map<std::string, Made> read_record(const fs::path& file) {
  std::map<std::string, Made> record;
  std::ifstream in(file);
  if (!in) return record;
  // With exceptions off, bad JSON gives a discarded value, which is not an object and so ends in
  // the empty record below.
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object() || json.value("format", 0) != 1 || !json.contains("assets") ||
      !json["assets"].is_object()) {
    return record;
  }
  for (auto& [path, entry] : json["assets"].items()) {
    // A malformed entry is dropped alone, so only its asset is made again. A negative or
    // fractional size fails the unsigned test.
    if (!entry.is_object() || !entry.contains("recipe") || !entry["recipe"].is_string() ||
        !entry.contains("size") || !entry["size"].is_number_unsigned()) {
      continue;
    }
    record[path] = {entry["recipe"].get<std::string>(), entry["size"].get<std::uintmax_t>()};
  }
  return record;
}

// Writes beside the target and renames over it, so a reader finds either the old record or the new
// one. The inner block closes the stream, and so flushes it, before the rename.
bool write_record(const fs::path& file, const std::map<std::string, Made>& record) {
  nlohmann::json assets = nlohmann::json::object();
  for (const auto& [path, made] : record)
    assets[path] = {{"recipe", made.recipe}, {"size", made.size}};
  nlohmann::json json = {{"format", 1}, {"assets", assets}};
  // A name of this process's own, so that two runs on one folder never share a half-written file.
  auto partial = file;
  partial += "." + std::to_string(::getpid()) + ".part";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << json.dump(1) << "\n";
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(partial, file, ec);
  return !ec;
}

// A missing file makes file_size fail and so counts as out of date, even if its recipe still
// matches.
bool up_to_date(const fs::path& file, const Made* made, const std::string& recipe) {
  if (!made || made->recipe != recipe) return false;
  std::error_code error;
  auto size = fs::file_size(file, error);
  return !error && size == made->size;
}

// Roughly how long an asset takes, so the longest start first and the workers end together.
double cost(const MediaAsset& asset) {
  // Only the ratios matter: a 30 s clip weighs 300, a 30 s sound 6, a map picture 5 and another
  // picture 0.5.
  switch (asset.kind) {
    case game::MediaKind::Video:
      return asset.length * 10;
    case game::MediaKind::Audio:
      return asset.length * 0.2;
    case game::MediaKind::Picture:
      return asset.role == game::MediaRole::MapPicture ? 5 : 0.5;
  }
  return 1;
}

}  // namespace

// An asset that fails does not stop the run: it is listed in summary.failures and the result is
// still a summary. An Error is returned only before any asset is begun. `progress` may be empty.
engine::Result<MakeSummary> make_content(const fs::path& dir, const MakeOptions& options,
                                         const std::function<void(int, int, double)>& progress) {
  const auto start = std::chrono::steady_clock::now();
  // Options are checked before the folder is touched, so a refused size such as 1281x720 leaves
  // the disk as it was.
  if (options.sample.width < 2 || options.sample.height < 2 || options.sample.width % 2 ||
      options.sample.height % 2) {
    return engine::Error{"the size must be even in both directions, at least 2x2"};
  }
  if (options.sample.fps < 1 || options.sample.fps > 240) {
    return engine::Error{"the frame rate must be from 1 to 240"};
  }
  // Without this check a misspelt name would match nothing, and the run would end as a success
  // with nothing made.
  for (const auto& name : options.only) {
    const auto& catalogue = game::media_catalogue();
    if (std::none_of(catalogue.begin(), catalogue.end(),
                     [&](const MediaAsset& asset) { return asset.name == name; }))
      return engine::Error{"--only: the game has no asset '" + name +
                           "' (names as in docs/content.md: Level4Part3_r0, LevelAudio4, bg4)"};
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return engine::Error{"cannot make " + dir.string() + " (" + ec.message() + ")"};
  const fs::path record_file = dir / kMadeRecord;
  // The record is read with --force too: it tells which files an author changed since.
  const auto made_before = read_record(record_file);
  auto record = options.force ? std::map<std::string, Made>{} : made_before;

  MakeSummary summary;
  std::vector<std::pair<MediaAsset, std::string>> work;  // asset, recipe
  for (const auto& asset : game::media_catalogue()) {
    if (!options.only.empty() &&
        std::find(options.only.begin(), options.only.end(), asset.name) == options.only.end()) {
      continue;
    }
    auto recipe = recipe_key(asset, options.sample);
    auto found = record.find(asset.content_path);
    if (up_to_date(dir / asset.content_path, found == record.end() ? nullptr : &found->second,
                   recipe)) {
      ++summary.up_to_date;
      continue;
    }
    // Dropped before the asset is remade, so one that fails has no entry and is tried again next
    // time.
    record.erase(asset.content_path);
    const fs::path file = dir / asset.content_path;
    fs::create_directories(file.parent_path(), ec);
    // A file of another size than make-content made is someone's work: kept, and said.
    if (auto before = made_before.find(asset.content_path); before != made_before.end()) {
      std::error_code missing;
      const auto size = fs::file_size(file, missing);
      // An edit that changes the size fails up_to_date even with the same recipe, and so gets
      // here: recorded at 1000 bytes and now 1200, bg4.png is moved to bg4.png.replaced. A file
      // with no entry in the old record is not compared.
      if (!missing && size != before->second.size) {
        fs::rename(file, file.string() + ".replaced", ec);
        summary.replaced.push_back(asset.content_path);
      }
    }
    work.emplace_back(asset, std::move(recipe));
  }
  bool record_dirty = !work.empty();  // entries of the assets to remake are gone
  // Being stable, the sort leaves assets of equal cost in catalogue order.
  std::stable_sort(work.begin(), work.end(),
                   [](const auto& a, const auto& b) { return cost(a.first) > cost(b.first); });

  const int total = summary.up_to_date + static_cast<int>(work.size());
  // Guards record, record_dirty, summary, finished and finished_cost once the workers run. The
  // work list and total_cost are fixed by then and read without it. All of these are declared
  // before the threads, so they outlive them.
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<std::size_t> next{0};
  int finished = 0;
  double total_cost = 0, finished_cost = 0;
  for (const auto& item : work) total_cost += cost(item.first);

  auto worker = [&] {
    // fetch_add hands out each index once. With 3 items and 2 workers, 0 to 2 are made, and each
    // worker ends on drawing 3 or 4.
    for (std::size_t i; (i = next.fetch_add(1)) < work.size();) {
      const auto& [asset, recipe] = work[i];
      const auto file = dir / asset.content_path;
      std::string failure;
      std::uintmax_t size = 0;
      // The slow work runs without the lock; only the bookkeeping below holds it.
      if (auto made = make_sample_asset(asset, options.sample, file); !made) {
        failure = asset.name + ": " + made.error().message;
      } else {
        std::error_code unread;
        size = fs::file_size(file, unread);
        if (unread) failure = asset.name + ": " + file.string() + ": " + unread.message();
      }
      std::lock_guard lock(mutex);
      if (failure.empty()) {
        record[asset.content_path] = {recipe, size};
        record_dirty = true;
        ++summary.made;
      } else {
        summary.failures.push_back(failure);
      }
      // Failures count as finished too; otherwise the calling thread would wait for ever.
      ++finished;
      finished_cost += cost(asset);
      changed.notify_one();
    }
  };
  // No more threads than items: 8 workers for 3 items become 3. With no work this is 1, and the
  // loop below starts none.
  int jobs =
      std::min<int>(worker_count(options.jobs), std::max<int>(1, static_cast<int>(work.size())));
  std::vector<std::jthread> workers;
  for (int i = 0; i < jobs && !work.empty(); ++i) workers.emplace_back(worker);

  auto last_record = std::chrono::steady_clock::now();
  {
    std::unique_lock lock(mutex);
    while (finished < static_cast<int>(work.size())) {
      int done = summary.up_to_date + finished;
      double fraction = total_cost > 0 ? finished_cost / total_cost : 1;
      // The callback runs unlocked so that a slow one does not hold up the workers. A notification
      // sent meanwhile is missed, which costs at most the 200 ms wait, as the loop tests
      // `finished` again.
      lock.unlock();
      if (progress) progress(done, total, fraction);
      lock.lock();
      changed.wait_for(lock, std::chrono::milliseconds(200));
      // The record is kept current as the run goes, so a run cut off keeps what it made.
      if (record_dirty &&
          std::chrono::steady_clock::now() - last_record > std::chrono::seconds(2)) {
        // Written under the lock, so no worker changes the record meanwhile. A failed write leaves
        // it dirty, to be tried again after two more seconds.
        record_dirty = !write_record(record_file, record);
        last_record = std::chrono::steady_clock::now();
      }
    }
  }
  // Destroying the jthreads joins them, so what follows needs no lock.
  workers.clear();
  // Also writes a record when the file is missing though nothing was made.
  if ((record_dirty || !std::filesystem::exists(record_file)) && !write_record(record_file, record))
    summary.failures.push_back(std::string(kMadeRecord) +
                               ": cannot write it; the next run "
                               "makes everything again");
  // The loop ends without reporting the last asset, so the full count is given here.
  if (progress) progress(total, total, 1);
  // Workers fail in no set order; sorting makes the list steady.
  std::sort(summary.failures.begin(), summary.failures.end());
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return summary;
}

}  // namespace content
