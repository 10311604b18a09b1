#pragma once

// The close control of a popup shown over the success screen: frees the success screen's
// Retry and Next buttons, which stay disabled while such a popup is up, then hides the
// popup.

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/ui/button.h"

namespace game {

class MakeObjectFalse final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> gameobjecttorFalse;
  // The success screen's Retry and Next buttons, wired by the scene.
  engine::Ref<engine::Button> retry;
  engine::Ref<engine::Button> next;

  void ObjFalse();
};

}  // namespace game
