#include "game/screens/enablebtnsnime.h"

#include "game/flow/gamemanager.h"
#include "game/screens/levelsucces.h"
#include "game/state/datamanager.h"

namespace game {

void enablebtnsnime::enablebtnanime() {
  if (popup) popup->set_enabled(true);
}

void enablebtnsnime::Disablebtnanime() {
  if (popup) popup->set_enabled(false);
}

void enablebtnsnime::autoplayCall() {
  // One count per opening: autoplay switched on during the entrance has started it already.
  if (gm && gm->Ls && !gm->Ls->counting()) gm->Ls->countdown();
}

void enablebtnsnime::RateUs() {
  // Level 10 has just been completed.
  if (Datamanager::Currentlevel == 11 && Rateus) Rateus->set_active(true);
}

}  // namespace game
