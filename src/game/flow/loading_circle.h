#pragma once

// The boot scene's spinner: turns its object about the axis facing the viewer.

#include "engine/component.h"

namespace game {

class LoadingCircle final : public engine::Component {
 public:
  // Degrees per second; positive turns counter-clockwise, negative clockwise.
  float speed = 0;

 protected:
  void update() override;
};

}  // namespace game
