#pragma once

#include "engine/math.h"

namespace engine {

// One pointer (touch or mouse) event in screen pixels, origin at the lower-left corner.
//   Press, Move, Release  a finger or the mouse button going down, moving, coming up; a
//                         Move with no press before it is the mouse hovering
//   Cancel                the pointer is gone without a release (a touch the system took
//                         over, the window losing the mouse): no click, a drag just ends
//   Scroll                the mouse wheel over `position`: `scroll` in wheel clicks, y up
//                         (away from the player), x right
struct PointerEvent {
  enum class Kind { Press, Release, Move, Cancel, Scroll };
  Kind kind = Kind::Press;
  Vec2 position{};
  int pointer_id = 0;
  Vec2 scroll{};
};

// A key or controller command that works the UI without a pointer.
//   Up, Down, Left, Right  move the focus to the nearest button that way
//   Next, Previous         move the focus in reading order (Tab, Shift+Tab)
//   Submit                 press the focused button (Enter, Space, a controller's A)
//   Back                   press the back button of the screen on top (Escape, B)
struct NavigationEvent {
  enum class Kind { Up, Down, Left, Right, Next, Previous, Submit, Back };
  Kind kind = Kind::Submit;
};

}  // namespace engine
