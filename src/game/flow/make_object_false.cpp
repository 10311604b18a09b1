/*
 * Makes two buttons respond again, then hides the given object; unset references are skipped, so
 * the hiding does not depend on the buttons.
 */
#include "game/flow/make_object_false.h"

#include "game/flow/gamemanager.h"
#include "game/screens/levelsucces.h"
#include "game/state/datamanager.h"

namespace game {

void MakeObjectFalse::ObjFalse() {
  if (auto gm = Datamanager::gm; gm && gm->Ls) {
    if (gm->Ls->Retry) gm->Ls->Retry->set_interactable(true);
    if (gm->Ls->Next) gm->Ls->Next->set_interactable(true);
  }
  if (gameobjecttorFalse) gameobjecttorFalse->set_active(false);
}

}  // namespace game
