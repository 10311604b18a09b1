#pragma once

// Canvases: the roots of UI trees, and how a canvas' units relate to screen pixels.
//
// A root canvas (one with no enabled canvas above it) covers its area of the screen: the
// screen less the device's safe-area insets, narrowed (centred) to its scaler's widest
// aspect ratio when it has one, so that a portrait layout stays a portrait column in a
// landscape window. Canvases
// draw in ascending sort order; within a canvas, objects draw in sibling order (a parent
// before its children, later siblings on top). A canvas inside another one draws as part
// of it unless it overrides sorting, in which case it draws on its own with its own sort
// order (it is still laid out inside its parent's rectangle).

#include <cstdint>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Canvas final : public Component {
 public:
  int sort_order() const { return sort_order_; }
  void set_sort_order(int order);
  bool override_sorting() const { return override_sorting_; }
  void set_override_sorting(bool on);

  // The camera object the game associates with this canvas; the UI itself does not use it.
  const Ref<GameObject>& world_camera() const { return world_camera_; }
  void set_world_camera(Ref<GameObject> camera) { world_camera_ = std::move(camera); }

  // No enabled canvas above this one.
  bool is_root() const;
  // Draws as a group of its own: a root canvas, or a nested one that overrides sorting.
  bool draws_separately() const { return is_root() || override_sorting_; }
  // Screen pixels per canvas unit: the root canvas' scaler's factor, or 1 without one.
  float scale_factor() const;
  // The root canvas' size in canvas units: its area's size divided by the scale factor.
  Vec2 size() const;

 protected:
  void on_enable() override;
  void update() override;
  void on_disable() override;

 private:
  // A root canvas drives its object's Transform (centre of the screen, scale factor), so
  // that world positions of objects below it are screen pixels.
  void sync();

  int sort_order_ = 0;
  bool override_sorting_ = false;
  // What the last layout pass saw; a pass with nothing changed since is skipped.
  bool synced_ = false;
  bool synced_as_root_ = false;
  std::uint64_t synced_version_ = 0;
  Rect synced_area_{};
  float synced_scale_ = 1;
  Ref<GameObject> world_camera_;
};

// Scales a root canvas so that a layout made for the reference resolution fits the
// screen: by width (match 0), by height (match 1) or a logarithmic blend in between.
class CanvasScaler final : public Component {
 public:
  Vec2 reference_resolution() const { return reference_resolution_; }
  void set_reference_resolution(Vec2 resolution);
  float match_width_or_height() const { return match_; }
  void set_match_width_or_height(float match);  // clamped to 0..1
  // The widest the canvas' area may be, as width / height (0: as wide as the screen).
  float max_aspect_ratio() const { return max_aspect_; }
  void set_max_aspect_ratio(float ratio);

  // Screen pixels per canvas unit on an area of `screen` pixels:
  // 2 ^ lerp(log2(screen.x / reference.x), log2(screen.y / reference.y), match).
  float scale_factor(Vec2 screen) const;

 private:
  Vec2 reference_resolution_{1080, 1920};
  float match_ = 0;
  float max_aspect_ = 0;
};

// The screen size in pixels as the platform's device reports it (0 x 0 without one).
Vec2 screen_size(Engine& engine);
// The screen less the device's safe-area insets, in screen pixels (origin lower-left).
Rect safe_area(Engine& engine);
// The area a root canvas covers (see above), in screen pixels.
Rect canvas_area(const Canvas& canvas);

}  // namespace engine
