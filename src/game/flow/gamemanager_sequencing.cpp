// Which level and part comes next, how a level's pack is made ready before the part
// controller may start it, and how a completed level is recorded.
//
// Level 1 plays from the shipped media folder; levels 2 to 20 need the pack "set" + level:
// from its slot when the downloader loaded it in this run, from the delivery service when
// it has been fetched on this device before, or by waiting for the background downloader.

#include <string>

#include "engine/task_scheduler.h"
#include "game/content/bundelautodownload.h"
#include "game/content/media_names.h"
#include "game/flow/gamemanager.h"
#include "game/flow/no_internet.h"
#include "game/playback/partctrl.h"
#include "game/scene_refs.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

bool holds_pack(const std::shared_ptr<engine::LevelPack>& pack) {
  return !Datamanager::is_empty(pack);
}

}  // namespace

void gamemanager::startpart() {
  if (levelno > totallevels) {
    starttailend();
    return;
  }
  if (!part) {
    log("startpart: the scene has no part controller");
    return;
  }
  // One start at a time: whatever an earlier start still waits for is over.
  start_tasks_.stop_all();
  int start = ++start_serial_;
  if (holds_pack(ab) && partno == 1) {
    ab->unload();  // assets already taken from it stay usable
    ab = nullptr;
  }
  if (bgImage && levelno >= 1 && static_cast<std::size_t>(levelno) <= bgimg.size()) {
    bgImage->set_sprite(bgimg[static_cast<std::size_t>(levelno - 1)]);
  }
  Datamanager::retunbundel(levelno);
  part->levelno = levelno;
  part->partno = partno;
  if (levelno != 1 && partno == 1) {
    if (Datamanager::is_empty(Datamanager::Ab)) {
      start_tasks_.start(download(start));
    } else {
      ab = Datamanager::Ab;
      bundelloaded = true;
    }
  }
  start_tasks_.start(loadlevelbundel(start));
}

engine::Task gamemanager::loadlevelbundel(int start) {
  co_await engine::seconds(0.2);
  if (levelno != 1) co_await engine::until([this] { return holds_pack(ab); });
  co_await engine::until([this] { return bundelloaded || levelno == 1; });
  co_await engine::seconds(0.4);
  // A part is started once: a later start (or the way home) has taken over.
  if (start != start_serial_ || !part) co_return;
  Datamanager::isLsopen = false;
  part->unmutelevelaudio();
  part->Startlevel();
}

engine::Task gamemanager::download(int start) {
  const int level = levelno;
  const std::string key = media_names::pack_name(level);
  auto& prefs = engine().preferences();

  if (prefs.has(key)) {
    // Fetched on this device before: the delivery service has it.
    auto request = retrieve_fetched(level);
    co_await engine::until([&] { return request->done(); });
    auto pack = request->pack();
    if (!holds_pack(pack)) {
      // The player gets the way on that a later start retries from: the level map.
      log("level pack \"" + key + "\" could not be loaded (" +
          std::string(engine::to_string(request->error())) + "); back to the level map");
      if (start == start_serial_) loadhomepage();
      co_return;
    }
    // The player may have moved on to another level meanwhile: the pack waits in its slot.
    if (levelno != level) co_return;
    ab = pack;
    start_tasks_.start(enum_downloadAndPlay());
    co_return;
  }

  // Never fetched: wait for the background downloader to reach this level. The level
  // that waits is the one being started, which a pick on the map makes differ from the
  // level play resumes at (21 once the game is finished, a level the downloader never
  // reaches).
  isCompletedLoading = false;
  auto reached = [this, level] { return AutoDownloadLevelNo >= level; };
  if (checkinternetconnection()) {
    set_active(downlodingpopup, true);
    // Watched from the start: the connection may go before the downloader gets here, and
    // the downloading popup has no button of its own.
    start_tasks_.start(connectionwatch(start, level, true));
    if (!reached()) co_await engine::until(reached);
    if (!engine().tasks().running(all_load_)) all_load_ = start_tasks_.start(WaitForAllLoad(start));
    co_return;
  }
  show_lost_connection();
  if (AutoDownloadLevelNo > level) co_return;
  if (!reached()) co_await engine::until(reached);
  start_tasks_.start(connectionwatch(start, level, false));
}

std::shared_ptr<engine::PackRequest> gamemanager::retrieve_fetched(int level) {
  const std::string key = media_names::pack_name(level);
  // A start superseded while its pack was on the way left the retrieval running: take it
  // over rather than ask again.
  if (LocalbundleRequest && !LocalbundleRequest->done() && local_pack_name_ == key) {
    return LocalbundleRequest;
  }
  LocalbundleRequest = engine().platform().packs->retrieve(key);
  local_pack_name_ = key;
  start_task(filepack(level, LocalbundleRequest));
  return LocalbundleRequest;
}

engine::Task gamemanager::filepack(int level, std::shared_ptr<engine::PackRequest> request) {
  co_await engine::until([&] { return request->done(); });
  if (LocalbundleRequest == request) LocalbundleRequest = nullptr;
  auto pack = request->pack();
  if (!holds_pack(pack) || !Datamanager::autodownload) co_return;
  Datamanager::autodownload->set_assetbundel_in_datamanager(bundelname + std::to_string(level),
                                                            pack);
}

engine::Task gamemanager::WaitForAllLoad(int start) {
  const std::string key = media_names::pack_name(levelno);
  co_await engine::until([&] { return engine().preferences().has(key); });
  // A pack that comes in while the settings screen is open over the wait starts the level
  // once the player is back: nothing else would take the loading overlay down.
  if (SettingsCanvas) co_await engine::until([this] { return !SettingsCanvas; });
  bool map_shown = levelselector && levelselector->active_in_hierarchy();
  if (isCompletedLoading || map_shown || start != start_serial_) co_return;
  isCompletedLoading = true;
  // The connection may have gone in the frame the pack came in: its watch has put up the
  // lost-connection popup, which nothing else would take down over the level.
  shownointerntpopup(false);
  Datamanager::retunbundel(levelno);
  ab = Datamanager::Ab;
  if (Datamanager::autodownload) {
    Datamanager::autodownload->set_assetbundel_in_datamanager(key, ab);
  }
  // Given no pack, the downloader files its own finished one in the slot.
  Datamanager::retunbundel(levelno);
  ab = Datamanager::Ab;
  start_tasks_.start(enum_downloadAndPlay());
}

engine::Task gamemanager::enum_downloadAndPlay() {
  co_await engine::wait_while([this] { return !holds_pack(ab); });
  bundelloaded = true;
}

void gamemanager::supersede_starts() {
  start_tasks_.stop_all();
  ++start_serial_;
}

void gamemanager::changepart() {
  if (partno > 2) return;
  ++partno;
  startpart();
}

void gamemanager::changelevel() {
  if (texture) texture->release();
  ab = nullptr;  // the pack stays loaded in its slot
  disablesucces();
  startpart();
}

void gamemanager::updatedata() {
  if (levelno <= totallevels) ++levelno;
  partno = 1;
  Datamanager::Currentlevel = levelno;
  Datamanager::Highestlevel = countlevel;
  Datamanager::SaveData();
}

void gamemanager::reloadlevelonwrong() {
  if (texture) texture->release();
  set_active(lodingbar, true);
  disablesucces();
  partno = 1;
  startpart();
}

}  // namespace game
