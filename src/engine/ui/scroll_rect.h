#pragma once

// A scrollable view: content larger than its viewport, moved within it by code, by a
// pointer dragging it and by the mouse wheel, as a phone's scroll view moves.
//
// The normalized position says where the content sits along each axis: 0 shows its left
// (bottom) edge at the viewport's left (bottom) edge, 1 its right (top) edge at the
// viewport's right (top) edge. An axis along which the content fits inside the viewport
// does not scroll (it reads 0 and ignores writes and drags). The horizontal / vertical
// flags say which axes a drag or the wheel may scroll; writing the position works on both.
//
// A drag moves the content with the pointer. Let go, it carries on at the drag's speed and
// slows down (inertia, `deceleration_rate` of the speed left after each second). Beyond
// its ends the content follows the pointer less and less (elastic: a rubber band) and
// springs back in about `elasticity` seconds once let go; clamped content stops at its ends.
// The wheel moves it by `scroll_sensitivity` canvas units a click, never past its ends.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class ScrollRect final : public Component {
 public:
  enum class Movement { Unrestricted, Elastic, Clamped };

  const Ref<RectTransform>& content() const { return content_; }
  void set_content(Ref<RectTransform> content) { content_ = std::move(content); }
  // The visible window; empty means this object's own rectangle.
  const Ref<RectTransform>& viewport() const { return viewport_; }
  void set_viewport(Ref<RectTransform> viewport) { viewport_ = std::move(viewport); }

  bool horizontal() const { return horizontal_; }
  void set_horizontal(bool on) { horizontal_ = on; }
  bool vertical() const { return vertical_; }
  void set_vertical(bool on) { vertical_ = on; }

  Movement movement() const { return movement_; }
  void set_movement(Movement movement) { movement_ = movement; }
  float elasticity() const { return elasticity_; }
  void set_elasticity(float seconds) { elasticity_ = seconds > 0.01f ? seconds : 0.01f; }
  bool inertia() const { return inertia_; }
  void set_inertia(bool on) { inertia_ = on; }
  float deceleration_rate() const { return deceleration_; }
  void set_deceleration_rate(float rate) { deceleration_ = rate < 0 ? 0 : rate > 1 ? 1 : rate; }
  float scroll_sensitivity() const { return sensitivity_; }
  void set_scroll_sensitivity(float units) { sensitivity_ = units; }

  Vec2 normalized_position() const;
  // Clamped to 0..1; moves the content's anchored position and stops any glide.
  void set_normalized_position(Vec2 position);
  float horizontal_normalized_position() const { return normalized_position().x; }
  void set_horizontal_normalized_position(float x);
  float vertical_normalized_position() const { return normalized_position().y; }
  void set_vertical_normalized_position(float y);

  // --- Pointer input (the UI system calls these) --------------------------------------
  // Whether a drag along `delta` (screen pixels) would move the content: an axis that is
  // on and has hidden content.
  bool can_scroll(Vec2 delta) const;
  void begin_drag(Vec2 pointer);
  void drag(Vec2 pointer);
  void end_drag();
  void scroll_wheel(Vec2 clicks);

  bool dragging() const { return dragging_; }
  // Screen pixels per second the content moves at (a glide after a drag).
  Vec2 velocity() const { return velocity_; }
  // Whether the content is gliding or springing back (a frame would move it).
  bool moving() const;

 protected:
  void update() override;

 private:
  // The viewport's and the content's extent along one axis, in screen pixels.
  struct Extent {
    float view_min = 0, view_size = 0, content_min = 0, content_size = 0;
    float hidden() const { return content_size - view_size; }
    // How far the content lies beyond its ends (0 within them).
    float overshoot() const;
  };
  bool extent(int axis, Extent& out) const;
  bool scrolls(int axis) const;
  // Moves the content by `pixels` along `axis`; false without content or layout.
  bool move_content(int axis, float pixels);
  // Along one axis (0: x, 1: y); false when there is no content or no layout.
  bool set_axis(int axis, float value);
  void step_axis(int axis, float dt);

  Ref<RectTransform> content_;
  Ref<RectTransform> viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
  Movement movement_ = Movement::Elastic;
  float elasticity_ = 0.1f;
  bool inertia_ = true;
  float deceleration_ = 0.135f;
  float sensitivity_ = 150;

  bool dragging_ = false;
  Vec2 drag_origin_{};
  float drag_start_[2] = {0, 0};  // the content's edge when the drag began
  float last_edge_[2] = {0, 0};   // the content's edge in the last frame of a drag
  Vec2 velocity_{};
};

}  // namespace engine
