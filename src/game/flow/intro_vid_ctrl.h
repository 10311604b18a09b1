#pragma once

// Reveals the control over the intro (the intro's first child) 3 seconds after the intro
// is shown.

#include "engine/component.h"

namespace game {

class IntroVidCtrl final : public engine::Component {
 public:
  // Shows the object's first child.
  void ActivateButton();

 protected:
  void on_enable() override;
};

}  // namespace game
