#pragma once

// A sprite drawn over the object's rectangle, optionally only partly (a progress bar).

#include <memory>

#include "engine/media/assets.h"
#include "engine/ui/graphic.h"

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

 private:
  std::shared_ptr<Sprite> sprite_;
  float fill_amount_ = 1;
  FillMethod fill_method_ = FillMethod::Horizontal;
};

}  // namespace engine
