#include "game/flow/loading_circle.h"

#include <cmath>

#include "engine/game_object.h"

namespace game {

void LoadingCircle::update() {
  auto& rotation = game_object().transform().local_rotation_z;
  // Kept within one turn so that a spinner left running for hours loses no precision.
  rotation = std::fmod(rotation + speed * delta_time(), 360.0f);
}

}  // namespace game
