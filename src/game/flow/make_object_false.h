#pragma once

// The close control of a popup shown over the success screen: frees the success screen's
// Retry and Next buttons (through the game manager), which stay disabled while such a popup
// is up, then hides the popup.

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"

namespace game {

class MakeObjectFalse final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> gameobjecttorFalse;

  void ObjFalse();
};

}  // namespace game
