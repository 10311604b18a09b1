#pragma once

// The largest picture the window build takes, from the build settings
// (GLIMMERFEN_MAX_PICTURE_SIZE and GLIMMERFEN_MAX_PICTURE_MB): a clip or a picture card
// larger than this is refused with a line that says its size and the limit, so a hostile
// or mistaken file cannot take the memory of a phone (an 8192x8192 clip holds some 750 MB
// of decoded pictures).

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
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

  // Why the picture file at `path` is refused, read from its PNG header before anything is
  // decoded (a decoder would take the whole picture's memory first); nothing for a file
  // that is not a PNG, whose size is checked once it is read.
  std::optional<std::string> refuse_png(const std::string& path) const {
    std::array<unsigned char, 24> head{};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return std::nullopt;
    constexpr std::array<unsigned char, 16> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (!std::equal(kSignature.begin(), kSignature.end(), head.begin())) return std::nullopt;
    auto big_endian = [&](std::size_t at) {
      return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
             (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]};
    };
    const std::uint32_t width = big_endian(16);
    const std::uint32_t height = big_endian(20);
    constexpr std::uint32_t kMost = 0x7fffffff;  // the largest a PNG may say
    return refuse(static_cast<int>(std::min(width, kMost)),
                  static_cast<int>(std::min(height, kMost)));
  }
};

}  // namespace engine::desktop
