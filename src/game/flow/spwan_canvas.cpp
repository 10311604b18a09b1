/*
 * Clones the template with no parent, then overwrites the copy's own scale and placement, so
 * values stored in the template do not carry over.
 */
#include "game/flow/spwan_canvas.h"

#include "engine/engine.h"
#include "engine/ui/rect_transform.h"

namespace game {

engine::GameObject* SpwanCanvas::SpawnCanvas() {
  if (!canvas.build) {
    log("SpwanCanvas: no screen template to open");
    return nullptr;
  }
  auto& copy = engine().instantiate(canvas, nullptr);
  if (auto* rect = copy.get_component<engine::RectTransform>()) {
    rect->set_local_scale({1, 1, 1});
    rect->set_offset_min({0, 0});
    rect->set_offset_max({0, 0});
    rect->set_local_position({0, 0, 0});
  } else {
    // A plain transform has no offsets to clear.
    copy.transform().local_scale = {1, 1, 1};
    copy.transform().local_position = {0, 0, 0};
  }
  return &copy;
}

}  // namespace game
