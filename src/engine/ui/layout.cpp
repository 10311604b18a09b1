#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

const Canvas* enabled_canvas(const GameObject& object) {
  const Canvas* canvas = object.canvas();
  return canvas && canvas->enabled() ? canvas : nullptr;
}

// Inactive subtrees are skipped: a rect transform syncs itself when it becomes active,
// and activation marks the object. Unmarked subtrees are left as they are: nothing their
// placement reads has changed.
void sync_children(const GameObject& object, const RectLayout& layout, bool everything) {
  for (std::size_t i = 0; i < object.child_count(); ++i) {
    GameObject& child = object.child(i);
    // Its marks stay set, since they are cleared only on a visit.
    if (!child.active_self()) continue;
    const bool place = everything || child.layout_dirty();
    if (!place && !child.layout_dirty_below()) continue;
    if (place) {
      // Must come before child_layout, which reads the position that this sync may take over from
      // the Transform.
      if (auto* rect = child.rect_transform()) rect->sync(layout.local);
    }
    // Passing `place` down makes a placed object re-place its whole subtree, while one visited
    // only for marks further down leaves its unmarked children alone.
    sync_children(child, child_layout(layout, child), place);
    child.clear_layout_dirty();
  }
}

// The layout of `object`, laid out from `root` (a canvas at or above it) down the path to
// it. Recursive rather than through a list of the path: this runs for every animated
// object every frame, and the list was a heap allocation each time.
RectLayout layout_below(const GameObject& root, const GameObject& object) {
  if (&object == &root) return canvas_layout(*enabled_canvas(root));
  return child_layout(layout_below(root, *object.parent()), object);
}

}  // namespace

Rect RectLayout::screen() const {
  Vec2 a = to_screen({local.x, local.y});
  Vec2 b = to_screen({local.x + local.width, local.y + local.height});
  // A negative scale swaps the corners; x values of 100 and 40 still give a left edge of 40 and a
  // width of 60.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

RectLayout canvas_layout(const Canvas& canvas) {
  return canvas_layout(canvas, canvas.scale_factor());
}

RectLayout canvas_layout(const Canvas& canvas, float s) {
  const Rect area = canvas_area(canvas);
  RectLayout layout;
  layout.local = {-area.width / s / 2, -area.height / s / 2, area.width / s, area.height / s};
  layout.origin = {area.x + area.width / 2, area.y + area.height / 2};
  layout.scale = {s, s};
  layout.canvas_scale = s;
  return layout;
}

RectLayout child_layout(const RectLayout& parent, const GameObject& child) {
  const Transform& transform = child.transform();
  RectLayout layout;
  layout.canvas_scale = parent.canvas_scale;
  layout.scale = {parent.scale.x * transform.local_scale.x,
                  parent.scale.y * transform.local_scale.y};
  if (const auto* rect = child.rect_transform()) {
    Vec2 reference = rect->anchor_reference(parent.local);
    Vec2 size = rect->size_in(parent.local);
    Vec2 pivot = rect->pivot();
    // Puts the origin at the pivot: size 100x40 with pivot (0.5, 0.5) starts at (-50, -20).
    layout.local = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    layout.origin = parent.to_screen(reference + rect->effective_anchored_position(reference));
  } else {
    layout.local = parent.local;
    layout.origin = parent.to_screen({transform.local_position.x, transform.local_position.y});
  }
  return layout;
}

std::optional<RectLayout> layout_of(const GameObject& object) {
  // The topmost enabled canvas at or above the object is the root of its layout.
  const GameObject* root = nullptr;
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (enabled_canvas(*o)) root = o;
  }
  if (!root) return std::nullopt;
  return layout_below(*root, object);
}

std::optional<Rect> screen_rect(const GameObject& object) {
  auto layout = layout_of(object);
  if (!layout) return std::nullopt;
  return layout->screen();
}

void sync_layout(const Canvas& root, const RectLayout& layout, bool everything) {
  GameObject& object = root.game_object();
  // A mark on the root itself counts as a change to everything below it.
  sync_children(object, layout, everything || object.layout_dirty());
  object.clear_layout_dirty();
}

}  // namespace engine
