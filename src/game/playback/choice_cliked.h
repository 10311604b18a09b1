#pragma once

// The click guard of a choice button: a tapped button turns grey; each time the button is
// shown again it is touchable and white again, undoing the part controller's touch block.

#include "engine/component.h"

namespace game {

class ChoiceCliked final : public engine::Component {
 public:
  void OnceChoiceCliked();
  // Makes the button's picture receive touches and both images white.
  void reset();

 protected:
  void on_enable() override { reset(); }
};

}  // namespace game
