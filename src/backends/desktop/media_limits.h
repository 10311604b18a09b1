#pragma once

// The largest picture the window build takes, from the build settings
// (GLIMMERFEN_MAX_PICTURE_SIZE and GLIMMERFEN_MAX_PICTURE_MB): a clip or a picture card
// larger than this is refused with a line that says its size and the limit, so a hostile
// or mistaken file cannot take the memory of a phone (an 8192x8192 clip holds some 750 MB
// of decoded pictures). Likewise a media file's header (an MP4's moov, the index of every
// picture and sound packet) larger than GLIMMERFEN_MAX_HEADER_MB: the demuxer reads and
// indexes it whole before the first picture, some 24 bytes of memory per 4 bytes of
// header, and a clip of the game's length needs well under a megabyte of it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
#ifndef GLIMMERFEN_MAX_HEADER_MB
#define GLIMMERFEN_MAX_HEADER_MB 16
#endif

namespace engine::desktop {

struct MediaLimits {
  int max_width = GLIMMERFEN_MAX_PICTURE_WIDTH;
  int max_height = GLIMMERFEN_MAX_PICTURE_HEIGHT;
  // Bytes of one picture held as RGBA, the largest form the window keeps it in.
  std::int64_t max_picture_bytes = std::int64_t{GLIMMERFEN_MAX_PICTURE_MB} << 20;
  // Bytes of a media file's header and index, as the file holds them.
  std::int64_t max_header_bytes = std::int64_t{GLIMMERFEN_MAX_HEADER_MB} << 20;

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

  // Why a header box (`type`: "moov", "moof" ...) of `bytes` is refused, or nothing.
  std::optional<std::string> refuse_header(std::int64_t bytes, const std::string& type) const {
    if (bytes <= max_header_bytes) return std::nullopt;
    return "a header box '" + type + "' of " + megabytes(bytes) + " is larger than the limit of " +
           megabytes(max_header_bytes);
  }

  // Why an index of `entries` taking `bytes` of memory is refused, or nothing.
  std::optional<std::string> refuse_index(std::int64_t entries, std::int64_t bytes) const {
    if (bytes <= max_header_bytes) return std::nullopt;
    return "an index of " + std::to_string(entries) + " entries (" + megabytes(bytes) +
           ") is larger than the limit of " + megabytes(max_header_bytes);
  }

  // Why an MP4 (any ISO base media file: .mp4, .m4a, .mov) is refused for its header, read
  // from the sizes of its top-level boxes before the demuxer reads any of them. Every box but
  // the media data and padding is header the demuxer reads whole; a box is counted with as
  // many bytes as the file really holds of it. `read_at(offset, buffer, count)` gives the
  // bytes read (fewer at the end). Nothing for a file that is not one: the index the demuxer
  // builds of those is checked once it is read.
  template <class ReadAt>
  std::optional<std::string> refuse_mp4_header(std::int64_t file_size, ReadAt read_at) const {
    constexpr int kMostBoxes = 4096;  // a file of more is left to the index check
    std::int64_t at = 0;
    for (int box = 0; box < kMostBoxes && at + 8 <= file_size; ++box) {
      std::array<unsigned char, 16> head{};
      if (read_at(at, head.data(), 16) < 8) return std::nullopt;
      const auto big_endian = [&](std::size_t from, int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) value = (value << 8) | head[from + i];
        return value;
      };
      const std::string type(reinterpret_cast<const char*>(head.data() + 4), 4);
      if (box == 0 && type != "ftyp" && type != "moov" && type != "mdat" && type != "free" &&
          type != "skip" && type != "wide")
        return std::nullopt;
      std::uint64_t size = big_endian(0, 4);
      if (size == 1) size = big_endian(8, 8);  // a 64-bit size follows the type
      if (size == 0) size = static_cast<std::uint64_t>(file_size - at);  // to the file's end
      if (size < 8) return std::nullopt;  // not a box: the demuxer says what is wrong
      const std::int64_t held =
          static_cast<std::int64_t>(std::min<std::uint64_t>(size, file_size - at));
      const bool media = type == "mdat" || type == "free" || type == "skip" || type == "wide";
      if (!media)
        if (auto refused = refuse_header(held, type)) return refused;
      at += held;
    }
    return std::nullopt;
  }

 private:
  // In tenths of a megabyte, rounded up: a size past the limit never reads as the limit.
  static std::string megabytes(std::int64_t bytes) {
    char text[32];
    const double tenths = std::ceil(static_cast<double>(bytes) * 10 / (1 << 20));
    std::snprintf(text, sizeof text, "%.1f MB", tenths / 10);
    return text;
  }
};

}  // namespace engine::desktop
