#include "game/flow/scale_down_tab.h"

#include <algorithm>

namespace game {

void ScaleDownTab::start() {
  if (canvas) canvas->set_world_camera(main_camera);
  auto* own = game_object().get_component<engine::RectTransform>();
  if (!bg || !own) {
    log("ScaleDownTab: needs its own rectangle and a background rectangle");
    return;
  }
  float h_bg = bg->rect().height;
  float h_own = own->rect().height;
  if (h_bg < h_own && h_own > 0) {
    // A margin larger than the fit would flip the panel: it shrinks to nothing instead.
    float s = std::max(0.0f, h_bg * 100 / h_own * 0.01f - buffer);
    own->set_local_scale({s, s, 1});
  }
}

}  // namespace game
