#pragma once

// A scrollable view: content larger than its viewport, moved within it.
//
// The normalized position says where the content sits along each axis: 0 shows its left
// (bottom) edge at the viewport's left (bottom) edge, 1 its right (top) edge at the
// viewport's right (top) edge. An axis along which the content fits inside the viewport
// does not scroll (it reads 0 and ignores writes). The horizontal / vertical flags say
// which axes a pointer drag may scroll; writing the position works on both.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class ScrollRect final : public Component {
 public:
  const Ref<RectTransform>& content() const { return content_; }
  void set_content(Ref<RectTransform> content) { content_ = std::move(content); }
  // The visible window; empty means this object's own rectangle.
  const Ref<RectTransform>& viewport() const { return viewport_; }
  void set_viewport(Ref<RectTransform> viewport) { viewport_ = std::move(viewport); }

  bool horizontal() const { return horizontal_; }
  void set_horizontal(bool on) { horizontal_ = on; }
  bool vertical() const { return vertical_; }
  void set_vertical(bool on) { vertical_ = on; }

  Vec2 normalized_position() const;
  // Clamped to 0..1; moves the content's anchored position.
  void set_normalized_position(Vec2 position);
  float horizontal_normalized_position() const { return normalized_position().x; }
  void set_horizontal_normalized_position(float x);
  float vertical_normalized_position() const { return normalized_position().y; }
  void set_vertical_normalized_position(float y);

 private:
  // Along one axis (0: x, 1: y); false when there is no content or no layout.
  bool set_axis(int axis, float value);

  Ref<RectTransform> content_;
  Ref<RectTransform> viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
};

}  // namespace engine
