#pragma once

// The success screen's presentation: its entrance animator, the rate popup, and the hooks
// the entrance animation calls once it has played (the first countdown step and the rate
// request).

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/ui/animator.h"

namespace game {

class gamemanager;

class enablebtnsnime final : public engine::Component {
 public:
  engine::Ref<engine::Animator> popup;
  engine::Ref<gamemanager> gm;
  engine::Ref<engine::GameObject> Rateus;

  void enablebtnanime();
  void Disablebtnanime();
  void autoplayCall();
  void RateUs();

 protected:
  // Each opening of the screen starts its entrance animation.
  void on_enable() override { enablebtnanime(); }
};

}  // namespace game
