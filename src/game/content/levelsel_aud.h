#pragma once

// Switches the level map's music on or off, for controls of the scene.

#include "engine/component.h"

namespace game {

class levelselAud final : public engine::Component {
 public:
  // Starts the map music (only while music is switched on).
  void AudOn();
  void AudOff();
};

}  // namespace game
