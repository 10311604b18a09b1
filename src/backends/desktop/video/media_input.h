#pragma once

// The demuxer of one media file, read from its path or from bytes in memory (through a
// reading context of our own, for the fuzz targets and for tools holding a file already).
// The clip decoder and the sound clips' decode both open their files here.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/result.h"

struct AVFormatContext;
struct AVIOContext;

namespace engine::desktop {

class MediaInput {
 public:
  // Fails with "file not found" or "cannot read the file (...)".
  static Result<std::unique_ptr<MediaInput>> open_file(const std::string& path);
  // `bytes` must outlive the input.
  static Result<std::unique_ptr<MediaInput>> open_memory(std::span<const std::uint8_t> bytes);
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
