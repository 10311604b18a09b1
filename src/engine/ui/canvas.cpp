/*
 * Works out which part of the screen a canvas covers and how many pixels one of its units takes,
 * then places the tree below it. Measurements run from the device's screen size through the safe
 * area and the aspect limit to the scaler's factor, using the topmost enabled canvas, so a nested
 * canvas gets its root's answers. Enabling and updating both run the sync, which does nothing
 * while the layout version and the area stand still.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"

namespace engine {

Vec2 screen_size(Engine& engine) {
  const auto& device = engine.platform().device;
  return {static_cast<float>(std::max(device->screen_width(), 0)),
          static_cast<float>(std::max(device->screen_height(), 0))};
}

// Negative insets count as 0, and insets larger than the screen leave an empty area. A 1080x2400
// screen with 100 at the top and 50 at the bottom gives y 50 and height 2250.
Rect safe_area(Engine& engine) {
  const Vec2 screen = screen_size(engine);
  const SafeAreaInsets insets = engine.platform().device->safe_area();
  auto inset = [](int pixels) { return static_cast<float>(std::max(pixels, 0)); };
  Rect area{inset(insets.left), inset(insets.bottom), 0, 0};
  area.width = std::max(0.0f, screen.x - area.x - inset(insets.right));
  area.height = std::max(0.0f, screen.y - area.y - inset(insets.top));
  return area;
}

namespace {

// The root canvas at or above `canvas` (the topmost enabled one). Every canvas asks this
// several times a frame: the objects' kept canvas (GameObject::canvas) spares a search
// through each parent's components.
const Canvas& top_canvas(const Canvas& canvas) {
  const Canvas* top = &canvas;
  for (const GameObject* o = canvas.game_object().parent(); o; o = o->parent()) {
    // The walk goes on after a match, so the last canvas found, the topmost, wins.
    if (const Canvas* c = o->canvas(); c && c->enabled()) top = c;
  }
  return *top;
}

const CanvasScaler* enabled_scaler(const Canvas& root) {
  const auto* scaler = root.game_object().get_component<CanvasScaler>();
  return scaler && scaler->enabled() ? scaler : nullptr;
}

}  // namespace

Rect canvas_area(const Canvas& canvas) {
  const Canvas& root = top_canvas(canvas);
  Rect area = safe_area(root.engine());
  const CanvasScaler* scaler = enabled_scaler(root);
  const float widest = scaler ? scaler->max_aspect_ratio() : 0;
  // Multiplying avoids dividing by a zero height. With a limit of 0.5625, 1920x1080 narrows to
  // 607.5 wide, starting at x 656.25.
  if (widest > 0 && area.width > area.height * widest) {
    const float width = area.height * widest;
    area.x += (area.width - width) / 2;
    area.width = width;
  }
  return area;
}

// --- Canvas ------------------------------------------------------------------------------

bool Canvas::is_root() const {
  for (const GameObject* o = game_object().parent(); o; o = o->parent()) {
    if (const Canvas* canvas = o->canvas(); canvas && canvas->enabled()) return false;
  }
  return true;
}

float Canvas::scale_factor() const {
  const Canvas& top = top_canvas(*this);
  const CanvasScaler* scaler = enabled_scaler(top);
  if (!scaler) return 1;
  // This area is already narrowed to the aspect limit, so a wide window does not inflate a
  // portrait layout's factor.
  const Rect area = canvas_area(top);
  return scaler->scale_factor({area.width, area.height});
}

Vec2 Canvas::size() const {
  const Rect area = canvas_area(*this);
  float s = scale_factor();
  return {area.width / s, area.height / s};
}

void Canvas::sync() {
  // Nothing the layout reads has changed since the last pass: the placements stand.
  const Rect area = canvas_area(*this);
  if (synced_ && engine().layout_version() == synced_version_ && area == synced_area_) return;
  const bool root = is_root();
  // A new area (the window resized, turned, full screen), or a canvas newly at the root,
  // moves everything below it.
  const bool everything = !synced_ || !synced_as_root_ || !(area == synced_area_);
  synced_ = true;
  synced_as_root_ = root;
  synced_area_ = area;
  // A nested canvas leaves the placing to its root's pass and just records what it saw. If it
  // later becomes a root, the false synced_as_root_ forces a full pass.
  if (!root) {
    synced_version_ = engine().layout_version();
    return;
  }
  // The factor reads the screen and the scaler, whose changes mark this object.
  const float s = everything || game_object().layout_dirty() ? scale_factor() : synced_scale_;
  synced_scale_ = s;
  const Transform& current = std::as_const(game_object()).transform();
  const Vec3 position{area.x + area.width / 2, area.y + area.height / 2, current.local_position.z};
  const Vec3 scale{s, s, current.local_scale.z};
  // The mutable transform is fetched only when a value differs, so an unchanged placement is not
  // written again.
  if (!(current.local_position == position) || !(current.local_scale == scale)) {
    Transform& transform = game_object().transform();
    transform.local_position = position;
    transform.local_scale = scale;
  }
  sync_layout(*this, canvas_layout(*this, s), everything);
  // Read after the pass, so that version changes made by the pass itself do not cause another one.
  synced_version_ = engine().layout_version();
}

void Canvas::set_sort_order(int order) {
  sort_order_ = order;
  game_object().mark_layout_dirty();
}

void Canvas::set_override_sorting(bool on) {
  override_sorting_ = on;
  game_object().mark_layout_dirty();
}

void Canvas::on_enable() {
  engine().ui().add_canvas(*this);
  sync();
}

void Canvas::update() {
  sync();
}

void Canvas::on_disable() {
  engine().ui().remove_canvas(*this);
}

// --- CanvasScaler ------------------------------------------------------------------------

void CanvasScaler::set_reference_resolution(Vec2 resolution) {
  // The negated tests reject NaN too; scale_factor divides by both values.
  if (!(resolution.x > 0) || !(resolution.y > 0)) {
    log("CanvasScaler on " + game_object().path() + ": reference resolution " +
        std::to_string(resolution.x) + "x" + std::to_string(resolution.y) +
        " is not positive; keeping " + std::to_string(reference_resolution_.x) + "x" +
        std::to_string(reference_resolution_.y));
    return;
  }
  reference_resolution_ = resolution;
  game_object().mark_layout_dirty();
}

void CanvasScaler::set_match_width_or_height(float match) {
  if (std::isnan(match)) {
    log("CanvasScaler on " + game_object().path() + ": match is not a number; using 0");
    match = 0;
  }
  match_ = match < 0 ? 0 : match > 1 ? 1 : match;
  game_object().mark_layout_dirty();
}

void CanvasScaler::set_max_aspect_ratio(float ratio) {
  // canvas_area reads 0 as no limit, so NaN, infinite and negative ratios all mean unlimited.
  max_aspect_ = std::isfinite(ratio) && ratio > 0 ? ratio : 0;
  game_object().mark_layout_dirty();
}

float CanvasScaler::scale_factor(Vec2 screen) const {
  // An empty screen (a minimised window) has no meaningful scale.
  if (!(screen.x > 0) || !(screen.y > 0)) return 1;
  float by_width = std::log2(screen.x / reference_resolution_.x);
  float by_height = std::log2(screen.y / reference_resolution_.y);
  // Blending logarithms makes doubling and halving weigh the same. For 2160x1920 against 1080x1920
  // the logs are 1 and 0, so match 0.5 gives 2^0.5, about 1.41.
  return std::exp2(by_width + (by_height - by_width) * match_);
}

}  // namespace engine
