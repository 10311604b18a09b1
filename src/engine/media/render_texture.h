#pragma once

// A render target that a video player draws into and a raw image shows.
//
// It refers to the last picture written into it instead of copying it: the picture's
// `keep` holds the decoder's memory alive for as long as the texture shows it (a picture
// without `keep` is copied once). `release` lets go of the picture (the game does so
// between clips to keep memory low) while the texture itself stays usable: the next picture
// is taken as usual.

#include <cstdint>

#include "engine/media/video_backend.h"

namespace engine {

class RenderTexture {
 public:
  RenderTexture(int width, int height);

  // The target's size, independent of the pictures written into it.
  int width() const { return width_; }
  int height() const { return height_; }

  // Takes a decoded picture (an invalid one is dropped and the texture keeps what it had).
  void write(const VideoPicture& picture);
  // Lets go of the picture; the texture keeps its size and takes new pictures.
  void release();

  // True after `release` until the next picture is written.
  bool released() const { return released_; }
  int release_count() const { return release_count_; }

  // The last picture written, or null (none yet, or released).
  const VideoPicture* picture() const { return has_picture_ ? &picture_ : nullptr; }
  int picture_width() const { return has_picture_ ? picture_.width : 0; }
  int picture_height() const { return has_picture_ ? picture_.height : 0; }
  // Changes with every write and release, so a renderer knows when to upload again.
  std::uint64_t version() const { return version_; }

 private:
  int width_;
  int height_;
  VideoPicture picture_;
  bool has_picture_ = false;
  bool released_ = false;
  int release_count_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace engine
