#pragma once

// UI layout: the rectangle of every object under a canvas, in screen pixels.
//
// A root canvas covers the screen; its rectangle in canvas units is the screen size
// divided by its scale factor, and its local origin is its centre. Each object below it
// maps its own local space (origin at its pivot) to screen pixels by a scale and an
// offset: an object with a RectTransform is placed in its parent's rectangle by anchors
// and offsets and scaled by its local scale; an object without one is a transparent
// container that shares its parent's rectangle (moved and scaled by its Transform, which
// is the identity unless something changed it). Rotation is not part of the layout.

#include <optional>

#include "engine/math.h"

namespace engine {

class Canvas;
class GameObject;
class RectTransform;
struct Transform;

struct RectLayout {
  Rect local;              // own units, origin at the pivot
  Vec2 origin{};           // the pivot in screen pixels
  Vec2 scale{1, 1};        // screen pixels per own unit, per axis
  float canvas_scale = 1;  // screen pixels per canvas unit (the root canvas' scale factor)

  Rect screen() const;  // the local rectangle in screen pixels
  Vec2 to_screen(Vec2 local_point) const {
    return {origin.x + scale.x * local_point.x, origin.y + scale.y * local_point.y};
  }
};

// The layout of a root canvas' object, of a child given its parent's layout, and of any
// object under a canvas (nullopt when not under one).
RectLayout canvas_layout(const Canvas& canvas);
RectLayout canvas_layout(const Canvas& canvas, float scale_factor);  // a factor known already
RectLayout child_layout(const RectLayout& parent, const GameObject& child);
std::optional<RectLayout> layout_of(const GameObject& object);

// An object's rectangle in screen pixels (origin lower-left, y up), or nullopt when it is
// not under a canvas. Tools tap objects at the centre of this rectangle.
std::optional<Rect> screen_rect(const GameObject& object);

// Writes the placement of the RectTransforms below a root canvas back into their
// Transforms (taking over positions written there by tweens first): those of objects
// marked since the last pass (GameObject::mark_layout_dirty) and everything below them,
// or all of them when `everything`. `layout` is the root's canvas_layout. Clears the
// marks it visits.
void sync_layout(const Canvas& root, const RectLayout& layout, bool everything);

}  // namespace engine
