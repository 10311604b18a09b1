#pragma once

// A texture (a video's render target) drawn over the object's rectangle.

#include <memory>

#include "engine/media/render_texture.h"
#include "engine/ui/graphic.h"

namespace engine {

class RawImage final : public Graphic {
 public:
  RawImage() : Graphic(true) {}

  // Null draws a plain rectangle of the colour.
  const std::shared_ptr<RenderTexture>& texture() const { return texture_; }
  void set_texture(std::shared_ptr<RenderTexture> texture) { texture_ = std::move(texture); }

 private:
  std::shared_ptr<RenderTexture> texture_;
};

}  // namespace engine
