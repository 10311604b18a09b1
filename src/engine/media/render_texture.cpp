#include "engine/media/render_texture.h"

#include <algorithm>

namespace engine {

RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {}

void RenderTexture::write(const VideoPicture& picture) {
  // A picture whose planes do not match its size is dropped rather than read past.
  if (!picture.valid()) return;
  // A picture nobody keeps alive lasts only until its stream moves on: copy that one.
  picture_ = picture.keep ? picture : own_copy(picture);
  has_picture_ = true;
  released_ = false;
  ++version_;
}

void RenderTexture::release() {
  picture_ = {};  // drops the reference, so the decoder's memory can go back
  has_picture_ = false;
  released_ = true;
  ++release_count_;
  ++version_;
}

}  // namespace engine
