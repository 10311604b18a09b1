// The connection watch while a level waits for the background downloader: the downloading
// popup and the no-connection popup swap as the connection goes and comes. One task per
// start takes turns waiting for the connection to go and to return, until the pack has
// arrived, the player has opened the level map or the settings screen, the downloader has
// moved past the level, or a later start has taken over (which also stops the task).

#include "engine/task_scheduler.h"
#include "game/flow/gamemanager.h"
#include "game/flow/no_internet.h"
#include "game/state/datamanager.h"

namespace game {

bool gamemanager::checkinternetconnection() {
  return engine().platform().network->reachability() != engine::Reachability::None;
}

void gamemanager::shownointerntpopup(bool state) {
  if (nointernetpopup) nointernetpopup->set_active(state);
}

bool gamemanager::wait_guard(int start, int level) const {
  bool map_shown = levelselector && levelselector->active_in_hierarchy();
  // The watch follows the level that waits, which a pick on the map makes differ from the
  // level play resumes at. The downloader fetches in level order and stays on a missing
  // pack, so it is at or below that level until the pack is in.
  // A watch left behind by a superseded start (the player went home and picked another
  // level) would otherwise put its popups over that level.
  return !isCompletedLoading && AutoDownloadLevelNo <= level && !map_shown && !SettingsCanvas &&
         start == start_serial_;
}

void gamemanager::show_lost_connection() {
  shownointerntpopup(true);
  if (nointernetpopup) {
    if (auto* popup = nointernetpopup->get_component<noInternet>()) popup->lostconnection();
  }
}

engine::Task gamemanager::connectionwatch(int start, int level, bool online) {
  for (;;) {
    const bool go_on =
        online ? co_await WaitForNetLose(start, level) : co_await WaitForNet(start, level);
    if (!go_on) co_return;
    online = !online;
  }
}

engine::TaskOf<bool> gamemanager::WaitForNet(int start, int level) {
  co_await engine::until([this] { return checkinternetconnection(); });
  if (!wait_guard(start, level)) co_return false;
  if (downlodingpopup) downlodingpopup->set_active(true);
  shownointerntpopup(false);
  // One wait for the pack per start, however often the connection comes back.
  if (!engine().tasks().running(all_load_)) all_load_ = start_tasks_.start(WaitForAllLoad(start));
  co_return true;
}

engine::TaskOf<bool> gamemanager::WaitForNetLose(int start, int level) {
  co_await engine::until([this] { return !checkinternetconnection(); });
  if (!wait_guard(start, level)) co_return false;
  show_lost_connection();
  if (downlodingpopup) downlodingpopup->set_active(false);
  co_return true;
}

}  // namespace game
