#pragma once

// Starts its object's animation `starttime` seconds after the object is shown.

#include "engine/component.h"

namespace game {

class enableanimation final : public engine::Component {
 public:
  float starttime = 0;  // seconds

  // Enables the object's animator, which then plays from its default state.
  void startanim();

 protected:
  void on_enable() override;
};

}  // namespace game
