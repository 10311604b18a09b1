/*
 * Works out the plane layout of decoded pictures, checks it and copies it. The plane size methods
 * feed both the validity check and the copy, so a picture that passes the check can be read row by
 * row using those same sizes.
 */
#include <cstring>
#include <vector>

#include "engine/media/video_backend.h"

namespace engine {

int VideoPicture::plane_width(int i) const {
  if (format == PictureFormat::Rgba || i == 0) return width;
  // Rounding up gives the last odd column a chroma sample of its own: a width of 5 has 3 samples,
  // not 2.
  return (width + 1) / 2;
}

int VideoPicture::plane_height(int i) const {
  if (format == PictureFormat::Rgba || i == 0) return height;
  return (height + 1) / 2;
}

std::size_t VideoPicture::plane_row_bytes(int i) const {
  const auto samples = static_cast<std::size_t>(plane_width(i));
  return format == PictureFormat::Rgba ? samples * 4 : samples;
}

bool VideoPicture::valid() const {
  if (width <= 0 || height <= 0) return false;
  for (int i = 0; i < plane_count(); ++i) {
    // The sign is tested first because a negative stride cast to size_t would turn into a huge
    // value and pass the next test.
    if (!planes[i] || strides[i] < 0) return false;
    if (static_cast<std::size_t>(strides[i]) < plane_row_bytes(i)) return false;
  }
  return true;
}

VideoPicture own_copy(const VideoPicture& picture) {
  if (!picture.valid()) return {};
  std::size_t total = 0;
  for (int i = 0; i < picture.plane_count(); ++i)
    total += picture.plane_row_bytes(i) * static_cast<std::size_t>(picture.plane_height(i));
  // One buffer holds all planes back to back. A 5 × 3 Yuv420 picture needs 15 + 6 + 6 = 27 bytes.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(total);

  VideoPicture copy;
  copy.format = picture.format;
  copy.width = picture.width;
  copy.height = picture.height;
  std::uint8_t* at = bytes->data();
  for (int i = 0; i < picture.plane_count(); ++i) {
    const std::size_t row = picture.plane_row_bytes(i);
    // Copying row by row drops the source's padding, so the copy's stride equals its row size.
    for (int y = 0; y < picture.plane_height(i); ++y)
      std::memcpy(at + row * static_cast<std::size_t>(y),
                  picture.planes[i] + static_cast<std::size_t>(picture.strides[i]) * y, row);
    copy.planes[i] = at;
    copy.strides[i] = static_cast<int>(row);
    at += row * static_cast<std::size_t>(picture.plane_height(i));
  }
  copy.keep = std::move(bytes);
  return copy;
}

// Nothing is checked here: null bytes or a size that is not positive give a picture whose valid()
// is false.
VideoPicture rgba_picture(int width, int height, const std::uint8_t* bytes,
                          std::shared_ptr<const void> keep) {
  VideoPicture picture;
  picture.format = PictureFormat::Rgba;
  picture.width = width;
  picture.height = height;
  picture.planes[0] = bytes;
  picture.strides[0] = width * 4;
  picture.keep = std::move(keep);
  return picture;
}

}  // namespace engine
