#pragma once

// A sprite drawn over the object's rectangle, optionally only partly (a progress bar), or
// one of the interface's vector icons.

#include <memory>

#include "engine/media/assets.h"
#include "engine/ui/graphic.h"
#include "engine/ui/icon.h"

namespace engine {

class Image final : public Graphic {
 public:
  // How a fill amount below 1 cuts the sprite: from the left edge, from the bottom edge,
  // or clockwise from the top.
  enum class FillMethod { Horizontal, Vertical, Radial360 };

  Image() : Graphic(true) {}

  // Null draws a plain rectangle of the colour.
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void set_sprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }

  // The drawn part of the sprite, 0..1 (clamped). Hit testing always uses the whole
  // rectangle.
  float fill_amount() const { return fill_amount_; }
  void set_fill_amount(float amount);
  FillMethod fill_method() const { return fill_method_; }
  void set_fill_method(FillMethod method) { fill_method_ = method; }

  // Rounds the rectangle's corners by this radius in the image's own units (0: square); a
  // renderer caps it at half the shorter side, so a large radius draws a pill or a circle.
  float corner_radius() const { return corner_radius_; }
  void set_corner_radius(float radius) { corner_radius_ = radius < 0 ? 0 : radius; }
  // Draws only a border of this width in own units (0: filled): frames and rings.
  float outline_width() const { return outline_width_; }
  void set_outline_width(float width) { outline_width_ = width < 0 ? 0 : width; }

  // An icon (engine/ui/icon.h) draws in place of the sprite and the rectangle: its shape
  // in the image's colour, as large as fits in the rectangle and centred in it. Fill
  // amount, corner radius and outline do not apply to it.
  Icon icon() const { return icon_; }
  void set_icon(Icon icon) { icon_ = icon; }

 private:
  std::shared_ptr<Sprite> sprite_;
  float fill_amount_ = 1;
  FillMethod fill_method_ = FillMethod::Horizontal;
  float corner_radius_ = 0;
  float outline_width_ = 0;
  Icon icon_ = Icon::None;
};

}  // namespace engine
