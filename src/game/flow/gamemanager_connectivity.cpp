// The connection watch while a level waits for the background downloader: the downloading
// popup and the no-connection popup swap as the connection goes and comes. The two tasks
// hand over to each other until the pack has arrived, the player has opened the level map
// or the settings screen, the downloader has moved to another level, or a later start
// has taken over.

#include "game/flow/gamemanager.h"
#include "game/flow/no_internet.h"
#include "game/state/datamanager.h"

namespace game {

bool gamemanager::checkinternetconnection() {
  auto* network = engine().platform().network.get();
  return network && network->reachability() != engine::Reachability::None;
}

void gamemanager::shownointerntpopup(bool state) {
  if (nointernetpopup) nointernetpopup->set_active(state);
}

bool gamemanager::wait_guard(int start) const {
  bool map_shown = levelselector && levelselector->active_in_hierarchy();
  // A watch left behind by a superseded start (the player went home and picked another
  // level) would otherwise put its popups over that level.
  return !isCompletedLoading && AutoDownloadLevelNo == Datamanager::Currentlevel && !map_shown &&
         !SettingsCanvas && start == start_serial_;
}

void gamemanager::show_lost_connection() {
  shownointerntpopup(true);
  if (nointernetpopup) {
    if (auto* popup = nointernetpopup->get_component<noInternet>()) popup->lostconnection();
  }
}

engine::Task gamemanager::WaitForNet(int start) {
  co_await engine::until([this] { return checkinternetconnection(); });
  if (!wait_guard(start)) co_return;
  if (downlodingpopup) downlodingpopup->set_active(true);
  shownointerntpopup(false);
  start_task(WaitForNetLose(start));
  start_task(WaitForAllLoad(start));
}

engine::Task gamemanager::WaitForNetLose(int start) {
  co_await engine::until([this] { return !checkinternetconnection(); });
  if (!wait_guard(start)) co_return;
  show_lost_connection();
  if (downlodingpopup) downlodingpopup->set_active(false);
  start_task(WaitForNet(start));
}

}  // namespace game
