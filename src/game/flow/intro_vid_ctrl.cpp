/*
 * Each enabling starts a three-second timer that activates the object's first child.
 */
#include "game/flow/intro_vid_ctrl.h"

#include "engine/game_object.h"

namespace game {

void IntroVidCtrl::on_enable() {
  invoke("ActivateButton", 3.0, [this] { ActivateButton(); });
}

void IntroVidCtrl::ActivateButton() {
  // Without children there is nothing to activate, so only a line is logged.
  if (game_object().child_count() == 0) {
    log("IntroVidCtrl: the intro has no control to show");
    return;
  }
  game_object().child(0).set_active(true);
}

}  // namespace game
