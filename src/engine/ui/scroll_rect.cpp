#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {

float clamp01(float v) {
  // NaN is tested first because it fails both comparisons and would come out unchanged.
  return std::isnan(v) ? 0 : v < 0 ? 0 : v > 1 ? 1 : v;
}

float& along(Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
float along(const Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

// Below this many pixels of hidden content an axis does not scroll.
constexpr float kMinHidden = 1e-3f;
// Slower than this many pixels a second, a glide stops.
constexpr float kStopSpeed = 1;

// How far content pulled `overshoot` pixels beyond its end shows: the further, the less it
// follows, never more than the viewport's size.
float rubber_band(float overshoot, float view_size) {
  if (view_size <= 0) return 0;
  float stretched = (1 - 1 / (std::fabs(overshoot) * 0.55f / view_size + 1)) * view_size;
  return overshoot < 0 ? -stretched : stretched;
}

// A critically damped spring from `current` to `target` taking about `time` seconds;
// `velocity` carries over from frame to frame.
float spring(float current, float target, float& velocity, float time, float dt) {
  float omega = 2 / time;
  float x = omega * dt;
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  return target + (change + temp) * decay;
}

}  // namespace

float ScrollRect::Extent::overshoot() const {
  float highest = view_min;            // content's edge at the viewport's edge: position 0
  float lowest = view_min - hidden();  // the other end shown: position 1
  if (content_min > highest) return content_min - highest;
  if (content_min < lowest) return content_min - lowest;
  return 0;
}

bool ScrollRect::extent(int axis, Extent& out) const {
  const RectTransform* content = content_.get();
  if (!content) return false;
  const GameObject& view_object = viewport_ ? viewport_->game_object() : game_object();
  auto view = screen_rect(view_object);
  auto inner = screen_rect(content->game_object());
  if (!view || !inner) return false;
  out.view_min = axis == 0 ? view->x : view->y;
  out.view_size = axis == 0 ? view->width : view->height;
  out.content_min = axis == 0 ? inner->x : inner->y;
  out.content_size = axis == 0 ? inner->width : inner->height;
  return true;
}

bool ScrollRect::scrolls(int axis) const {
  if (!(axis == 0 ? horizontal_ : vertical_)) return false;
  Extent e;
  return extent(axis, e) && e.hidden() > kMinHidden;
}

bool ScrollRect::move_content(int axis, float pixels) {
  RectTransform* content = content_.get();
  if (!content || pixels == 0 || !std::isfinite(pixels)) return false;
  // Screen pixels to the content's parent units: the content's scale without its own.
  auto layout = layout_of(content->game_object());
  if (!layout) return false;
  float own_scale = axis == 0 ? content->local_scale().x : content->local_scale().y;
  float pixels_per_unit = (axis == 0 ? layout->scale.x : layout->scale.y) / own_scale;
  if (!std::isfinite(pixels_per_unit) || pixels_per_unit == 0) return false;
  Vec2 position = content->anchored_position();
  along(position, axis) += pixels / pixels_per_unit;
  content->set_anchored_position(position);
  return true;
}

Vec2 ScrollRect::normalized_position() const {
  Vec2 result{};
  for (int axis = 0; axis < 2; ++axis) {
    Extent e;
    if (!extent(axis, e) || e.hidden() <= kMinHidden) continue;
    along(result, axis) = (e.view_min - e.content_min) / e.hidden();
  }
  return result;
}

void ScrollRect::set_normalized_position(Vec2 position) {
  set_axis(0, position.x);
  set_axis(1, position.y);
}

void ScrollRect::set_horizontal_normalized_position(float x) {
  set_axis(0, x);
}
void ScrollRect::set_vertical_normalized_position(float y) {
  set_axis(1, y);
}

bool ScrollRect::set_axis(int axis, float value) {
  Extent e;
  if (!extent(axis, e) || e.hidden() <= kMinHidden) return false;
  along(velocity_, axis) = 0;
  float target_min = e.view_min - clamp01(value) * e.hidden();
  return move_content(axis, target_min - e.content_min);
}

// --- Pointer input -----------------------------------------------------------------------

bool ScrollRect::can_scroll(Vec2 delta) const {
  const bool x = scrolls(0), y = scrolls(1);
  if (x && y) return true;
  // A drag mostly across the only axis that scrolls is not this view's.
  if (x) return std::fabs(delta.x) >= std::fabs(delta.y);
  if (y) return std::fabs(delta.y) >= std::fabs(delta.x);
  return false;
}

void ScrollRect::begin_drag(Vec2 pointer) {
  dragging_ = true;
  drag_origin_ = pointer;
  velocity_ = {};
  for (int axis = 0; axis < 2; ++axis) {
    Extent e;
    float edge = extent(axis, e) ? e.content_min : 0;
    drag_start_[axis] = edge;
    last_edge_[axis] = edge;
  }
}

void ScrollRect::drag(Vec2 pointer) {
  if (!dragging_) return;
  for (int axis = 0; axis < 2; ++axis) {
    Extent e;
    if (!scrolls(axis) || !extent(axis, e)) continue;
    float target = drag_start_[axis] + along(pointer, axis) - along(drag_origin_, axis);
    Extent moved = e;
    moved.content_min = target;
    float over = moved.overshoot();
    if (movement_ == Movement::Elastic && over != 0) {
      target = target - over + rubber_band(over, e.view_size);
    } else if (movement_ == Movement::Clamped) {
      target -= over;
    }
    move_content(axis, target - e.content_min);
  }
}

void ScrollRect::end_drag() {
  dragging_ = false;
}

void ScrollRect::scroll_wheel(Vec2 clicks) {
  auto layout = layout_of(game_object());
  const float step = sensitivity_ * (layout ? layout->canvas_scale : 1);
  const bool x = scrolls(0), y = scrolls(1);
  // A view that scrolls only sideways takes the usual up/down wheel as well.
  Vec2 move{-clicks.x * step, -clicks.y * step};
  if (x && !y && move.x == 0) move.x = clicks.y * step;
  for (int axis = 0; axis < 2; ++axis) {
    Extent e;
    if (!(axis == 0 ? x : y) || !extent(axis, e)) continue;
    along(velocity_, axis) = 0;
    Extent moved = e;
    moved.content_min += along(move, axis);
    float target = moved.content_min;
    if (movement_ != Movement::Unrestricted) {
      // Never past an end; content already beyond one stays where it is until it springs.
      float over = moved.overshoot();
      if (over != 0) target = e.overshoot() != 0 ? e.content_min : target - over;
    }
    move_content(axis, target - e.content_min);
  }
}

bool ScrollRect::moving() const {
  for (int axis = 0; axis < 2; ++axis) {
    Extent e;
    if (!scrolls(axis) || !extent(axis, e)) continue;
    if (along(velocity_, axis) != 0) return true;
    if (!dragging_ && movement_ == Movement::Elastic && e.overshoot() != 0) return true;
  }
  return false;
}

// --- Frames ------------------------------------------------------------------------------

void ScrollRect::update() {
  const float dt = delta_time();
  if (!(dt > 0)) return;
  for (int axis = 0; axis < 2; ++axis) step_axis(axis, dt);
}

void ScrollRect::step_axis(int axis, float dt) {
  Extent e;
  if (!scrolls(axis) || !extent(axis, e)) {
    along(velocity_, axis) = 0;
    return;
  }
  float& velocity = along(velocity_, axis);
  if (dragging_) {
    // The speed the pointer moved the content at, smoothed over the last few frames.
    float now = (e.content_min - last_edge_[axis]) / dt;
    velocity += (now - velocity) * std::min(1.0f, dt * 10);
    last_edge_[axis] = e.content_min;
    return;
  }
  float over = e.overshoot();
  if (movement_ == Movement::Elastic && over != 0) {
    float target = e.content_min - over;
    float next = spring(e.content_min, target, velocity, elasticity_, dt);
    if (std::fabs(next - target) < 0.5f) {
      next = target;
      velocity = 0;
    }
    move_content(axis, next - e.content_min);
    return;
  }
  if (!inertia_) velocity = 0;
  if (velocity == 0) {
    // Clamped content left beyond an end (a resize) goes back to it.
    if (movement_ == Movement::Clamped && over != 0) move_content(axis, -over);
    return;
  }
  velocity *= std::pow(deceleration_, dt);
  if (std::fabs(velocity) < kStopSpeed) velocity = 0;
  float move = velocity * dt;
  if (movement_ == Movement::Clamped) {
    Extent moved = e;
    moved.content_min += move;
    float past = moved.overshoot();
    if (past != 0) {
      move -= past;
      velocity = 0;
    }
  }
  move_content(axis, move);
}

}  // namespace engine
