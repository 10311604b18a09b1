#include "game/flow/gamemanager.h"

namespace game {

bool gamemanager::checkinternetconnection() {
  auto* network = engine().platform().network.get();
  return network && network->reachability() != engine::Reachability::None;
}

void gamemanager::shownointerntpopup(bool state) {
  if (nointernetpopup) nointernetpopup->set_active(state);
}

}  // namespace game
