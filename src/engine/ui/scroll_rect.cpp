/*
 * Converts between a 0..1 scroll position and the place of the content relative to its viewport.
 * Both directions compare the two screen rectangles, so reading needs no stored scroll value and
 * reflects moves made elsewhere. Writing works on one axis at a time and turns the pixel distance
 * into a change of the content's anchored position.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>
#include <optional>

#include "engine/game_object.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {

// Screen rectangles of the viewport and the content, when both are laid out.
struct Frames {
  Rect view;
  Rect content;
};

std::optional<Frames> frames(const GameObject& view_object, const RectTransform* content) {
  if (!content) return std::nullopt;
  auto view = screen_rect(view_object);
  auto inner = screen_rect(content->game_object());
  if (!view || !inner) return std::nullopt;
  return Frames{*view, *inner};
}

float clamp01(float v) {
  // NaN is tested first because it fails both comparisons and would come out unchanged.
  return std::isnan(v) ? 0 : v < 0 ? 0 : v > 1 ? 1 : v;
}

// Below this many pixels of hidden content an axis does not scroll.
constexpr float kMinHidden = 1e-3f;

}  // namespace

Vec2 ScrollRect::normalized_position() const {
  const GameObject& view_object = viewport_ ? viewport_->game_object() : game_object();
  auto f = frames(view_object, content_.get());
  if (!f) return {0, 0};
  float hidden_x = f->content.width - f->view.width;
  float hidden_y = f->content.height - f->view.height;
  // Content 500 wide at x = -100 behind a view 200 wide at x = 0 hides 300 pixels and reads 100 /
  // 300, about 0.33. The result is not clamped, so content moved past an edge reads outside 0..1.
  return {hidden_x > kMinHidden ? (f->view.x - f->content.x) / hidden_x : 0,
          hidden_y > kMinHidden ? (f->view.y - f->content.y) / hidden_y : 0};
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
  const GameObject& view_object = viewport_ ? viewport_->game_object() : game_object();
  RectTransform* content = content_.get();
  auto f = frames(view_object, content);
  if (!f) return false;
  float view_min = axis == 0 ? f->view.x : f->view.y;
  float view_size = axis == 0 ? f->view.width : f->view.height;
  float content_min = axis == 0 ? f->content.x : f->content.y;
  float content_size = axis == 0 ? f->content.width : f->content.height;
  float hidden = content_size - view_size;
  // Also keeps normalized_position() from disagreeing with a write: both treat such an axis as
  // fixed.
  if (hidden <= kMinHidden) return false;

  float target_min = view_min - clamp01(value) * hidden;
  // Screen pixels to the content's parent units: the content's scale without its own.
  auto layout = layout_of(content->game_object());
  float own_scale = axis == 0 ? content->local_scale().x : content->local_scale().y;
  // The anchored position is in the parent's units, so the content's own scale is divided out: 3
  // pixels per unit with an own scale of 1.5 leaves 2, and a shift of -50 pixels becomes -25
  // units. An own scale of 0 yields a non-finite value, caught below.
  float pixels_per_unit = (axis == 0 ? layout->scale.x : layout->scale.y) / own_scale;
  if (!std::isfinite(pixels_per_unit) || pixels_per_unit == 0) return false;
  float delta = (target_min - content_min) / pixels_per_unit;

  Vec2 position = content->anchored_position();
  (axis == 0 ? position.x : position.y) += delta;
  content->set_anchored_position(position);
  return true;
}

}  // namespace engine
