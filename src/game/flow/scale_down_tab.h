#pragma once

// Shrinks a panel that is taller than its background so that it fits, less a margin.

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace game {

class ScaleDownTab final : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> bg;  // the background's rectangle
  float buffer = 0;                       // taken off the fitting scale
  engine::Ref<engine::Canvas> canvas;     // may be empty
  // The scene's main camera, given to `canvas` as its world camera.
  engine::Ref<engine::GameObject> main_camera;

 protected:
  void start() override;
};

}  // namespace game
