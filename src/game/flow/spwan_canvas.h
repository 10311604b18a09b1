#pragma once

// Opens a screen by building a fresh copy of its template at the top of the scene, made
// to fill its parent. Screens that destroy themselves when closed are opened this way.

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/scene_manager.h"

namespace game {

class SpwanCanvas final : public engine::Component {
 public:
  // The screen template; one without a build function opens nothing.
  engine::Prefab canvas;

  // Returns the new copy, or null when there is no template.
  engine::GameObject* SpawnCanvas();
};

}  // namespace game
