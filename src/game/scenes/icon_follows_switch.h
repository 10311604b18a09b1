#pragma once

// Scene presentation: a switch's icon that shows its state, the "on" icon while the
// switch's dimming overlay is hidden and the "off" icon while it is shown. The settings
// screen shows a switch's state only by that overlay; the icon follows it each frame.

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/ui/icon.h"
#include "engine/ui/image.h"

namespace game {

class IconFollowsSwitch final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> overlay;
  engine::Icon on = engine::Icon::None;
  engine::Icon off = engine::Icon::None;

 protected:
  void update() override {
    auto* image = game_object().get_component<engine::Image>();
    if (!image || !overlay) return;
    image->set_icon(overlay->active_self() ? off : on);
  }
};

}  // namespace game
