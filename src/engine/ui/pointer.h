#pragma once

#include "engine/math.h"

namespace engine {

// One pointer (touch or mouse) event in screen pixels, origin at the lower-left corner.
struct PointerEvent {
  enum class Kind { Press, Release };
  Kind kind = Kind::Press;
  Vec2 position{};
  int pointer_id = 0;
};

}  // namespace engine
