#include "game/flow/make_object_false.h"

namespace game {

void MakeObjectFalse::ObjFalse() {
  if (retry) retry->set_interactable(true);
  if (next) next->set_interactable(true);
  if (gameobjecttorFalse) gameobjecttorFalse->set_active(false);
}

}  // namespace game
