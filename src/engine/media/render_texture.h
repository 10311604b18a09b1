#pragma once

// A render target that a video player draws into and a raw image shows.
//
// Its picture memory is allocated by the first picture written into it; `release` frees
// that memory (the game does so between clips to keep memory low) while the texture
// itself stays usable: the next picture allocates again.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/media/video_backend.h"

namespace engine {

class RenderTexture {
 public:
  RenderTexture(int width, int height);

  // The target's size, independent of the pictures written into it.
  int width() const { return width_; }
  int height() const { return height_; }

  // Copies a decoded picture in (allocating picture memory when needed).
  void write(const VideoPicture& picture);
  // Frees the picture memory; the texture keeps its size and takes new pictures.
  void release();

  // True after `release` until the next picture is written.
  bool released() const { return released_; }
  int release_count() const { return release_count_; }

  // The last picture written: RGBA bytes of picture_width × picture_height, or empty.
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  int picture_width() const { return picture_width_; }
  int picture_height() const { return picture_height_; }
  // Changes with every write and release, so a renderer knows when to upload again.
  std::uint64_t version() const { return version_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  int picture_width_ = 0;
  int picture_height_ = 0;
  bool released_ = false;
  int release_count_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace engine
