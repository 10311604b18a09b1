#pragma once

// Graphics: the visible parts of a UI (images, raw images, texts).
//
// A graphic draws its object's rectangle, tinted by its colour. A graphic that is a
// raycast target catches pointer presses inside its rectangle; the topmost one under the
// pointer is what a press hits, so a target with no click handler above it blocks clicks
// to what lies beneath.

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void set_color(Color color) { color_ = color; }
  bool raycast_target() const { return raycast_target_; }
  void set_raycast_target(bool on) { raycast_target_ = on; }

 protected:
  explicit Graphic(bool raycast_target) : raycast_target_(raycast_target) {}

 private:
  Color color_ = Color::white();
  bool raycast_target_;
};

}  // namespace engine
