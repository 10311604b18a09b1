#pragma once

// Scene presentation: an animator parameter that is false again each time its object is
// shown, so that a closing animation cut short by hiding the object does not close it
// again at its next showing.

#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/ui/animator.h"

namespace game {

class ResetBoolOnEnable final : public engine::Component {
 public:
  std::string parameter;

 protected:
  void on_enable() override {
    if (auto* animator = game_object().get_component<engine::Animator>()) {
      animator->set_bool(parameter, false);
    }
  }
};

}  // namespace game
