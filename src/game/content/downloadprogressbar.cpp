#include "game/content/downloadprogressbar.h"

#include <string>

#include "engine/engine.h"
#include "game/flow/gamemanager.h"
#include "game/state/datamanager.h"

namespace game {

void downloadprogressbar::update() {
  auto* gm = Datamanager::gm.get();
  if (!gm) return;
  if (gm->bundleRequest && fillbar) fillbar->set_fill_amount(gm->bundleRequest->progress());
  // Level 1 has no pack and so no key: the display never hides itself on its account.
  if (engine().preferences().has(gm->bundelname + std::to_string(gm->levelno))) {
    game_object().set_active(false);
  }
}

}  // namespace game
