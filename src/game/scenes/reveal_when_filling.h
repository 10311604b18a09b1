#pragma once

// Scene presentation: a progress bar's track that shows only once the bar has something
// to show. The boot scene's bar follows the game scene's load, which begins after a fixed
// pause; an empty bar during the pause would read as a load that is stuck, so until then
// the spinner alone says that the game is on its way.

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/ui/image.h"

namespace game {

class RevealWhenFilling final : public engine::Component {
 public:
  engine::Ref<engine::Image> bar;
  engine::Ref<engine::GameObject> track;  // the bar's frame; not this component's object

 protected:
  void update() override {
    if (!bar || !track) return;
    const bool filling = bar->fill_amount() > 0;
    if (track->active_self() != filling) track->set_active(filling);
  }
};

}  // namespace game
