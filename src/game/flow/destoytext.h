#pragma once

// A message that hides itself 4 seconds after each time it is shown. The delayed hide
// is not cancelled when the message is hidden earlier: shown again within that time, the
// earlier call still hides it.

#include "engine/component.h"

namespace game {

class destoytext final : public engine::Component {
 public:
  // Hides the object.
  void close();

 protected:
  void on_enable() override;
};

}  // namespace game
