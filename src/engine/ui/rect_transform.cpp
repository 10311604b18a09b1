/*
 * Turns anchors, pivot, size delta and anchored position into the x and y of the object's
 * Transform, and back again when the Transform was moved from outside. Both directions hinge on
 * written_, the position last stored there: a differing value counts as an outside move and wins
 * over the stored anchored position. Setters that build on the old placement therefore call
 * adopt() first, change their fields and finish with write_back(), which marks the layout dirty
 * and normally ends in sync().
 */
#include "engine/ui/rect_transform.h"

#include <utility>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {

Vec2 mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}
Vec2 one_minus(Vec2 v) {
  return {1 - v.x, 1 - v.y};
}
Vec2 xy(const Vec3& v) {
  return {v.x, v.y};
}

// Reads the object's Transform without counting as a write (see Engine::layout_version).
const Transform& placed(const Component& component) {
  return std::as_const(component.game_object()).transform();
}

}  // namespace

// --- Layout maths ------------------------------------------------------------------------

Vec2 RectTransform::anchor_reference(const Rect& parent_local) const {
  Vec2 origin{parent_local.x, parent_local.y};
  Vec2 size{parent_local.width, parent_local.height};
  Vec2 low = origin + mul(size, anchor_min_);
  Vec2 high = origin + mul(size, anchor_max_);
  // The pivot blends between the two anchor points. In a parent rectangle {-100, -50, 200, 100},
  // anchors (0, 0) and (1, 1) with pivot (0.25, 0.5) give the reference (-50, 0); with equal
  // anchors the pivot has no effect.
  return low + mul(high - low, pivot_);
}

Vec2 RectTransform::size_in(const Rect& parent_local) const {
  // A parent 200 wide with anchors 0 and 1 and a size delta of -20 gives 180; equal anchors make
  // the span zero, so the size delta is the size.
  Vec2 span = mul({parent_local.width, parent_local.height}, anchor_max_ - anchor_min_);
  return span + size_delta_;
}

Vec2 RectTransform::effective_anchored_position(Vec2 reference) const {
  Vec2 local = xy(placed(*this).local_position);
  // While written_ is empty the Transform is not consulted and the stored position counts.
  if (written_ && !(local == *written_)) return local - reference;
  return anchored_position_;
}

void RectTransform::sync(const Rect& parent_local) {
  Vec2 reference = anchor_reference(parent_local);
  // Has to precede the write below, which would otherwise destroy an outside move before it was
  // taken over.
  anchored_position_ = effective_anchored_position(reference);
  const Vec2 position = reference + anchored_position_;
  // Writing only what moved keeps a layout pass over an unchanged canvas from counting as
  // a change itself.
  if (!(xy(placed(*this).local_position) == position)) {
    Vec3& local = game_object().transform().local_position;
    local.x = position.x;
    local.y = position.y;
  }
  // Recorded even when the Transform already matched, so that the next outside move can be
  // noticed.
  written_ = position;
}

Rect RectTransform::parent_local_rect() const {
  if (GameObject* parent = game_object().parent()) {
    if (auto layout = layout_of(*parent)) return layout->local;
  }
  return {};
}

// Converts an outside move with the anchors and pivot still in force, so callers run it before
// changing them: a Transform at 30 with its reference at 10 becomes anchored position 20.
void RectTransform::adopt() {
  Vec2 local = xy(placed(*this).local_position);
  if (written_ && !(local == *written_)) {
    anchored_position_ = local - anchor_reference(parent_local_rect());
    written_ = local;
  }
}

void RectTransform::write_back() {
  game_object().mark_layout_dirty();
  // A root canvas places its own object; its RectTransform has no parent rectangle.
  if (const Canvas* canvas = game_object().get_component<Canvas>();
      canvas && canvas->enabled() && canvas->is_root()) {
    return;
  }
  sync(parent_local_rect());
}

void RectTransform::on_enable() {
  // If written_ is still empty, the stored placement replaces whatever position the Transform had.
  write_back();
}

// --- Placement ---------------------------------------------------------------------------

Vec2 RectTransform::anchored_position() const {
  Vec2 local = xy(placed(*this).local_position);
  if (written_ && !(local == *written_)) return local - anchor_reference(parent_local_rect());
  return anchored_position_;
}

Vec2 RectTransform::offset_min() const {
  return anchored_position() - mul(size_delta_, pivot_);
}

Vec2 RectTransform::offset_max() const {
  return anchored_position() + mul(size_delta_, one_minus(pivot_));
}

void RectTransform::set_anchor_min(Vec2 anchor) {
  set_anchors(anchor, anchor_max_);
}
void RectTransform::set_anchor_max(Vec2 anchor) {
  set_anchors(anchor_min_, anchor);
}

void RectTransform::set_anchors(Vec2 min, Vec2 max) {
  adopt();
  anchor_min_ = min;
  anchor_max_ = max;
  write_back();
}

void RectTransform::set_pivot(Vec2 pivot) {
  adopt();
  pivot_ = pivot;
  write_back();
}

void RectTransform::set_size_delta(Vec2 size) {
  adopt();
  size_delta_ = size;
  write_back();
}

void RectTransform::set_anchored_position(Vec2 position) {
  anchored_position_ = position;
  written_.reset();  // the stored position holds from now on
  write_back();
}

void RectTransform::set_offset_min(Vec2 offset) {
  adopt();
  // The upper corner is computed before the size changes. With pivot 0.5, size 100 and position 0
  // it lies at 50; an offset of -30 then gives size 80 and position 10, and 10 + 40 is still 50.
  Vec2 max = anchored_position_ + mul(size_delta_, one_minus(pivot_));
  size_delta_ = max - offset;
  anchored_position_ = offset + mul(size_delta_, pivot_);
  write_back();
}

void RectTransform::set_offset_max(Vec2 offset) {
  adopt();
  Vec2 min = anchored_position_ - mul(size_delta_, pivot_);
  size_delta_ = offset - min;
  anchored_position_ = min + mul(size_delta_, pivot_);
  write_back();
}

void RectTransform::stretch_to_parent() {
  // No adopt() here: the final call replaces the position, discards any outside move and writes
  // all the changes back at once.
  anchor_min_ = {0, 0};
  anchor_max_ = {1, 1};
  size_delta_ = {0, 0};
  set_anchored_position({0, 0});
}

// --- Through the Transform ---------------------------------------------------------------

Vec3 RectTransform::local_scale() const {
  return placed(*this).local_scale;
}
void RectTransform::set_local_scale(Vec3 scale) {
  game_object().transform().local_scale = scale;
}

Vec3 RectTransform::local_position() const {
  Vec2 reference = anchor_reference(parent_local_rect());
  Vec2 position = reference + effective_anchored_position(reference);
  return {position.x, position.y, placed(*this).local_position.z};
}

void RectTransform::set_local_position(Vec3 position) {
  Vec2 reference = anchor_reference(parent_local_rect());
  anchored_position_ = xy(position) - reference;
  game_object().transform().local_position = position;
  // Marks the position as this component's own; otherwise the next sync() would treat it as an
  // outside move.
  written_ = xy(position);
}

// --- Resulting rectangles ----------------------------------------------------------------

Rect RectTransform::rect() const {
  if (auto layout = layout_of(game_object())) return layout->local;
  // Without a layout the size delta stands in for the size: 100 by 100 with a centred pivot gives
  // {-50, -50, 100, 100}.
  return {-size_delta_.x * pivot_.x, -size_delta_.y * pivot_.y, size_delta_.x, size_delta_.y};
}

std::optional<Rect> RectTransform::canvas_rect() const {
  auto layout = layout_of(game_object());
  if (!layout) return std::nullopt;
  Rect r = layout->screen();
  float s = layout->canvas_scale;
  return Rect{r.x / s, r.y / s, r.width / s, r.height / s};
}

std::optional<Rect> RectTransform::screen_rect() const {
  auto layout = layout_of(game_object());
  if (!layout) return std::nullopt;
  return layout->screen();
}

}  // namespace engine
