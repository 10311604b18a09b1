#include "engine/media/render_texture.h"

#include <algorithm>

namespace engine {

RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

void RenderTexture::write(const VideoPicture& picture) {
  const auto expected = static_cast<std::size_t>(std::max(picture.width, 0)) *
                        static_cast<std::size_t>(std::max(picture.height, 0)) * 4;
  // A picture whose buffer does not match its size is dropped rather than read past.
  if (picture.rgba.size() != expected) return;
  pixels_.assign(picture.rgba.begin(), picture.rgba.end());
  picture_width_ = picture.width;
  picture_height_ = picture.height;
  released_ = false;
  ++version_;
}

void RenderTexture::release() {
  std::vector<std::uint8_t>().swap(pixels_);  // give the memory back, not just the size
  picture_width_ = 0;
  picture_height_ = 0;
  released_ = true;
  ++release_count_;
  ++version_;
}

}  // namespace engine
