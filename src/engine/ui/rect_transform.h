#pragma once

// Where a UI element lies relative to its parent's rectangle.
//
// The anchors pick two points of the parent's rectangle (0..1 along each axis); the
// element's corners sit at those points plus the offsets. The same placement reads as an
// anchored position (the pivot relative to the anchors' reference point) and a size delta
// (how much larger the element is than the span between its anchors):
//   offset_min = anchored_position - size_delta * pivot
//   offset_max = anchored_position + size_delta * (1 - pivot)
// Local scale lives in the object's Transform and scales the element and its children
// about its pivot. The Transform's local position is kept equal to the pivot relative to
// the parent's pivot, so world positions of UI objects are screen pixels; a position
// written straight into the Transform (a tween, set_world_position) is taken over as the
// new anchored position.

#include <optional>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class RectTransform final : public Component {
 public:
  // --- Placement ----------------------------------------------------------------------
  Vec2 anchor_min() const { return anchor_min_; }
  Vec2 anchor_max() const { return anchor_max_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 size_delta() const { return size_delta_; }
  Vec2 anchored_position() const;
  Vec2 offset_min() const;
  Vec2 offset_max() const;

  // Changing anchors or pivot keeps the anchored position and size delta (the element
  // moves); changing one offset keeps the other corner where it is.
  void set_anchor_min(Vec2 anchor);
  void set_anchor_max(Vec2 anchor);
  void set_anchors(Vec2 min, Vec2 max);
  void set_pivot(Vec2 pivot);
  void set_size_delta(Vec2 size);
  void set_anchored_position(Vec2 position);
  void set_offset_min(Vec2 offset);
  void set_offset_max(Vec2 offset);
  // Fills the parent's rectangle exactly (anchors 0..1, no offsets).
  void stretch_to_parent();

  // --- Through the object's Transform -------------------------------------------------
  Vec3 local_scale() const;
  void set_local_scale(Vec3 scale);
  // The pivot relative to the parent's pivot, in the parent's units.
  Vec3 local_position() const;
  void set_local_position(Vec3 position);

  // --- Resulting rectangles -----------------------------------------------------------
  // In the element's own units with the origin at its pivot (scale not applied).
  Rect rect() const;
  // In canvas units / screen pixels, origin lower-left; nullopt when not under a canvas.
  std::optional<Rect> canvas_rect() const;
  std::optional<Rect> screen_rect() const;

  // --- Layout maths (used by the layout pass) -----------------------------------------
  // The point the anchored position is measured from, in the parent's local space.
  Vec2 anchor_reference(const Rect& parent_local) const;
  // The element's width and height for a parent of the given rectangle.
  Vec2 size_in(const Rect& parent_local) const;
  // The anchored position in effect: the stored one, or the one implied by a position
  // someone wrote into the Transform since the last sync.
  Vec2 effective_anchored_position(Vec2 reference) const;
  // Takes over a position written into the Transform, then writes the current placement
  // back into it.
  void sync(const Rect& parent_local);

 protected:
  void on_enable() override;

 private:
  // Brings the stored placement up to date before a change, and the Transform after it.
  void adopt();
  void write_back();
  Rect parent_local_rect() const;

  Vec2 anchor_min_{0.5f, 0.5f};
  Vec2 anchor_max_{0.5f, 0.5f};
  Vec2 anchored_position_{};
  Vec2 size_delta_{100, 100};
  Vec2 pivot_{0.5f, 0.5f};
  // The Transform position this component last wrote; a different value there was
  // written by someone else.
  std::optional<Vec2> written_;
};

}  // namespace engine
