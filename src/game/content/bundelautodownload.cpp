#include "game/content/bundelautodownload.h"

#include <charconv>
#include <optional>
#include <string>

#include "engine/task.h"
#include "game/content/media_names.h"
#include "game/flow/gamemanager.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

constexpr std::string_view kLinePrefix = "AutoDownload";
constexpr std::string_view kDownloadedOnceKey = "downloaded_once";
constexpr std::string_view kPackPrefix = "set";
constexpr int kFirstPackLevel = 2;
constexpr int kLastPackLevel = Datamanager::kLevels;
constexpr double kStepPause = 2.0;  // seconds between two steps of the plan

// The plan's line code for level N, before its key test; levels 11 … 20 have none.
std::optional<int> plan_code(int level) {
  if (level == 2) return 101;
  if (level >= 3 && level <= 9) return level + 100;
  if (level == 10) return 100;
  return std::nullopt;
}

std::string plan_line(int code) {
  return std::string(kLinePrefix) + std::to_string(code);
}

// "AutoDownload" + pack name + code, with nothing between them.
std::string pack_line(std::string_view bundleName, int code) {
  std::string line(kLinePrefix);
  line += bundleName;
  line += std::to_string(code);
  return line;
}

// N of a pack name "setN" (N = 2 … 20, decimal, no leading zeros); nullopt for any other.
std::optional<int> pack_level(std::string_view name) {
  if (!name.starts_with(kPackPrefix)) return std::nullopt;
  std::string_view digits = name.substr(kPackPrefix.size());
  if (digits.empty() || digits.front() < '1' || digits.front() > '9') return std::nullopt;
  int level = 0;
  const char* end = digits.data() + digits.size();
  auto [stop, error] = std::from_chars(digits.data(), end, level);
  if (error != std::errc{} || stop != end) return std::nullopt;
  if (level < kFirstPackLevel || level > kLastPackLevel) return std::nullopt;
  return level;
}

bool gm_registered() {
  return static_cast<bool>(Datamanager::gm);
}

bool online() {
  auto* gm = Datamanager::gm.get();
  return gm && gm->checkinternetconnection();
}

// The pack of the background request when it has finished without an error and holds a
// loaded pack of that name; otherwise null.
std::shared_ptr<engine::LevelPack> finished_pack(std::string_view bundleName) {
  auto* gm = Datamanager::gm.get();
  if (!gm || !gm->bundleRequest) return nullptr;
  const auto& request = *gm->bundleRequest;
  if (!request.done() || request.error() != engine::PackError::None) return nullptr;
  auto pack = request.pack();
  if (Datamanager::is_empty(pack) || pack->name() != bundleName) return nullptr;
  return pack;
}

}  // namespace

void bundelautodownload::start() {
  Datamanager::autodownload = engine::Ref<bundelautodownload>(this);
  start_task(WaitForDownloadLevel());
}

// [SECTION] The plan ---------------------------------------------------------------------

engine::Task bundelautodownload::WaitForDownloadLevel() {
  co_await engine::until(gm_registered);
  auto& prefs = engine().preferences();
  for (int level = kFirstPackLevel; level <= kLastPackLevel; ++level) {
    const std::string name = media_names::pack_name(level);
    if (auto code = plan_code(level)) log(plan_line(*code));
    if (!prefs.has(name)) start_task(DownloadBundle(name));
    if (level == kFirstPackLevel) log(plan_line(102));
    if (auto* gm = Datamanager::gm.get()) gm->AutoDownloadLevelNo = level;
    co_await engine::until([&prefs, &name] { return prefs.has(name); });
    if (level < kLastPackLevel) co_await engine::seconds(kStepPause);
  }
  prefs.set_int(kDownloadedOnceKey, 1);
}

// [SECTION] One pack ---------------------------------------------------------------------

engine::Task bundelautodownload::DownloadBundle(std::string bundleName) {
  // Offline, the pack waits for the connection and then begins again, in this task.
  for (;;) {
    log(pack_line(bundleName, 1));
    co_await engine::until(gm_registered);
    log(pack_line(bundleName, 2));
    if (online()) break;
    log(pack_line(bundleName, 3));
    co_await engine::until(online);
    log(pack_line(bundleName, 4));
  }
  log(pack_line(bundleName, 5));
  if (auto* gm = Datamanager::gm.get()) gm->bundleRequest = nullptr;
  log(pack_line(bundleName, 6));
  co_await download(std::move(bundleName));
}

engine::Task bundelautodownload::download(std::string bundleName) {
  // Every failed attempt is followed by the next one in this task: at once while the
  // connection is there (a delivery that fails at once is asked again at most once a
  // frame), else once it returns.
  for (;;) {
    log(pack_line(bundleName, 7));
    std::shared_ptr<engine::PackRequest> request = engine().platform().packs->retrieve(bundleName);
    if (auto* gm = Datamanager::gm.get()) gm->bundleRequest = request;
    log(pack_line(bundleName, 8));
    co_await engine::until([&request] { return request->done(); });
    log(pack_line(bundleName, 9));

    // Only a whole, loaded pack counts as fetched: the key is the sign for every later run
    // that the pack is on the device, and it is written after the pack is in its slot.
    bool fetched = request->error() == engine::PackError::None;
    if (!fetched) {
      log("bundelautodownload: retrieving \"" + bundleName +
          "\" failed: " + std::string(engine::to_string(request->error())));
    } else if (Datamanager::is_empty(request->pack())) {
      log("bundelautodownload: \"" + bundleName + "\" finished without a pack");
      fetched = false;
    }
    if (fetched) {
      set_assetbundel_in_datamanager(bundleName, nullptr);
      engine().preferences().set_int(bundleName, 1);
      co_return;
    }

    log(pack_line(bundleName, 10));
    if (online()) {
      log(pack_line(bundleName, 13));
      continue;
    }
    co_await engine::until(online);
  }
}

// [SECTION] Registration -----------------------------------------------------------------

void bundelautodownload::set_assetbundel_in_datamanager(std::string_view bundleName,
                                                        std::shared_ptr<engine::LevelPack> ab) {
  log(pack_line(bundleName, 15));
  auto level = pack_level(bundleName);
  if (!level) {
    log("bundelautodownload: \"" + std::string(bundleName) +
        "\" is not a level pack name; nothing stored");
    return;
  }
  if (!ab) ab = finished_pack(bundleName);
  if (!ab) {
    log("bundelautodownload: no finished retrieval of \"" + std::string(bundleName) +
        "\" to store; its slot is left as it was");
    return;
  }
  Datamanager::set[static_cast<std::size_t>(*level)] = std::move(ab);
}

}  // namespace game
