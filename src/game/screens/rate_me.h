#pragma once

// The rate popup over the success screen: Rate opens the app's page in the marketplace,
// Close plays the closing animation; either way the success screen's Retry and Next work
// again at once (through the game manager's `Ls`). Each showing starts with the animator's
// "Close" off.

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/animator.h"

namespace game {

class RateMe final : public engine::Component {
 public:
  // The popup's animator, with the bool "Close" that starts its closing animation.
  engine::Ref<engine::Animator> Anim;

  void RateMebtn();
  void Close();
  // Hides the popup; called by the closing animation when it ends.
  void GetFalse();

 protected:
  void on_enable() override;

 private:
  void free_success_buttons();
};

}  // namespace game
