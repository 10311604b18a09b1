#pragma once

// Plays the click sound when its button is clicked, beside the button's own listeners
// (put it on the button's object: a click reaches every click handler there).

#include "engine/component.h"
#include "engine/ui/click_handler.h"

namespace game {

class btnclicksound final : public engine::Component, public engine::ClickHandler {
 public:
  void on_pointer_click() override;
};

}  // namespace game
