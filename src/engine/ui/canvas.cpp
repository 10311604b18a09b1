/*
 * Fits root canvases to the screen and works out the scale between canvas units and pixels.
 * Enabling a canvas registers it with the UI system and syncs it at once; after that each update
 * syncs again, which returns early while the layout version and the screen size are unchanged. A
 * sync of a root canvas writes its own Transform first and then has the layout code place the
 * objects below. Setters that affect the result mark the object, so the next sync can pick the
 * change up.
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

// --- Canvas ------------------------------------------------------------------------------

bool Canvas::is_root() const {
  // Starts at the parent, so the canvas itself does not count, and disabled canvases are looked
  // through.
  for (const GameObject* o = game_object().parent(); o; o = o->parent()) {
    if (const auto* canvas = o->get_component<Canvas>(); canvas && canvas->enabled()) return false;
  }
  return true;
}

float Canvas::scale_factor() const {
  const Canvas* top = this;
  // Goes all the way up instead of stopping at the first match, so the topmost enabled canvas
  // decides and a scaler on a nested canvas has no effect.
  for (const GameObject* o = game_object().parent(); o; o = o->parent()) {
    if (const auto* canvas = o->get_component<Canvas>(); canvas && canvas->enabled()) top = canvas;
  }
  const auto* scaler = top->game_object().get_component<CanvasScaler>();
  if (!scaler || !scaler->enabled()) return 1;
  return scaler->scale_factor(screen_size(engine()));
}

Vec2 Canvas::size() const {
  Vec2 screen = screen_size(engine());
  float s = scale_factor();
  return {screen.x / s, screen.y / s};
}

void Canvas::sync() {
  // Nothing the layout reads has changed since the last pass: the placements stand.
  Vec2 screen = screen_size(engine());
  if (synced_ && engine().layout_version() == synced_version_ && screen == synced_screen_) return;
  const bool root = is_root();
  // A new screen size, or a canvas newly at the root, moves everything below it.
  const bool everything = !synced_ || !synced_as_root_ || !(screen == synced_screen_);
  synced_ = true;
  synced_as_root_ = root;
  synced_screen_ = screen;
  if (!root) {
    // A nested canvas is placed by its root's pass. Having recorded that it was not a root, it
    // redoes everything if it becomes one.
    synced_version_ = engine().layout_version();
    return;
  }
  // The factor reads the screen and the scaler, whose changes mark this object.
  const float s = everything || game_object().layout_dirty() ? scale_factor() : synced_scale_;
  synced_scale_ = s;
  // Read through the const overload; the mutable Transform is requested only when a value really
  // differs.
  const Transform& current = std::as_const(game_object()).transform();
  const Vec3 position{screen.x / 2, screen.y / 2, current.local_position.z};
  const Vec3 scale{s, s, current.local_scale.z};
  if (!(current.local_position == position) || !(current.local_scale == scale)) {
    Transform& transform = game_object().transform();
    transform.local_position = position;
    transform.local_scale = scale;
  }
  // Comes after the Transform has been written. The version is read again afterwards, so changes
  // counted during the pass itself do not cause another one.
  sync_layout(*this, canvas_layout(*this, s), everything);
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
  // Places the tree right away instead of leaving it unplaced until the first update.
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
  // The negated tests reject NaN as well as zero and negatives; scale_factor divides by both sides
  // and takes logarithms.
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
  // NaN would fail both comparisons of the clamp below and be stored.
  if (std::isnan(match)) {
    log("CanvasScaler on " + game_object().path() + ": match is not a number; using 0");
    match = 0;
  }
  match_ = match < 0 ? 0 : match > 1 ? 1 : match;
  game_object().mark_layout_dirty();
}

float CanvasScaler::scale_factor(Vec2 screen) const {
  // An empty screen (a minimised window) has no meaningful scale.
  if (!(screen.x > 0) || !(screen.y > 0)) return 1;
  float by_width = std::log2(screen.x / reference_resolution_.x);
  float by_height = std::log2(screen.y / reference_resolution_.y);
  // Blending logarithms treats doubling and halving alike. With reference 1080x1920, screen
  // 2160x1920 and match 0.5, the logarithms are 1 and 0, giving 2^0.5, about 1.41.
  return std::exp2(by_width + (by_height - by_width) * match_);
}

}  // namespace engine
