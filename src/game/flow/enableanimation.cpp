/*
 * Keeps the object's animator off from each enabling until a timer turns it on.
 */
#include "game/flow/enableanimation.h"

#include "engine/game_object.h"
#include "engine/ui/animator.h"

namespace game {

void enableanimation::on_enable() {
  if (auto* animator = game_object().get_component<engine::Animator>()) {
    // An animator left enabled would already play during the delay.
    animator->set_enabled(false);
  }
  invoke("startanim", starttime, [this] { startanim(); });
}

void enableanimation::startanim() {
  if (auto* animator = game_object().get_component<engine::Animator>()) {
    animator->set_enabled(true);
  }
}

}  // namespace game
