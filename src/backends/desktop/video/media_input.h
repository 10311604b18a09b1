#pragma once

// The demuxer of one media file, read from its path or from bytes in memory (through a
// reading context of our own, for the fuzz targets and for tools holding a file already).
// The clip decoder and the sound clips' decode both open their files here, so a file whose
// header is past the media limits (media_limits.h) is refused for both before the demuxer
// reads it, with the same line.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "backends/desktop/media_limits.h"
#include "engine/result.h"

struct AVFormatContext;
struct AVIOContext;

namespace engine::desktop {

class MediaInput {
 public:
  // Fails with "file not found", "cannot read the file (...)" or the limits' refusal of its
  // header ("a header box 'moov' of 64.0 MB is larger than the limit of 16.0 MB").
  static Result<std::unique_ptr<MediaInput>> open_file(const std::string& path,
                                                       const MediaLimits& limits = {});
  // `bytes` must outlive the input.
  static Result<std::unique_ptr<MediaInput>> open_memory(std::span<const std::uint8_t> bytes,
                                                         const MediaLimits& limits = {});
  ~MediaInput();
  MediaInput(const MediaInput&) = delete;
  MediaInput& operator=(const MediaInput&) = delete;

  AVFormatContext* format() const { return format_; }

 private:
  struct Memory;
  MediaInput() = default;

  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  std::unique_ptr<Memory> memory_;
};

}  // namespace engine::desktop
