#pragma once

// The largest picture the window build takes, from the build settings
// (GLIMMERFEN_MAX_PICTURE_SIZE and GLIMMERFEN_MAX_PICTURE_MB): a clip or a picture card
// larger than this is refused with a line that says its size and the limit, so a hostile
// or mistaken file cannot take the memory of a phone (an 8192x8192 clip holds some 750 MB
// of decoded pictures).

#include <cstdint>
#include <optional>
#include <string>

#ifndef GLIMMERFEN_MAX_PICTURE_WIDTH
#define GLIMMERFEN_MAX_PICTURE_WIDTH 4096
#endif
#ifndef GLIMMERFEN_MAX_PICTURE_HEIGHT
#define GLIMMERFEN_MAX_PICTURE_HEIGHT 4096
#endif
#ifndef GLIMMERFEN_MAX_PICTURE_MB
#define GLIMMERFEN_MAX_PICTURE_MB 64
#endif

namespace engine::desktop {

struct MediaLimits {
  int max_width = GLIMMERFEN_MAX_PICTURE_WIDTH;
  int max_height = GLIMMERFEN_MAX_PICTURE_HEIGHT;
  // Bytes of one picture held as RGBA, the largest form the window keeps it in.
  std::int64_t max_picture_bytes = std::int64_t{GLIMMERFEN_MAX_PICTURE_MB} << 20;

  // Why a width x height picture is refused, or nothing when it is taken.
  std::optional<std::string> refuse(int width, int height) const {
    const auto size = std::to_string(width) + "x" + std::to_string(height);
    if (width > max_width || height > max_height)
      return "a picture of " + size + " is larger than the limit of " + std::to_string(max_width) +
             "x" + std::to_string(max_height);
    const std::int64_t bytes = std::int64_t{width} * height * 4;
    if (bytes > max_picture_bytes)
      return "a picture of " + size + " needs " + std::to_string(bytes >> 20) +
             " MB, more than the limit of " + std::to_string(max_picture_bytes >> 20) + " MB";
    return std::nullopt;
  }
};

}  // namespace engine::desktop
