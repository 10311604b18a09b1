/*
 * Opens a demuxer on a path or on bytes in memory, behind the same two checks: the header is held
 * to the limits before FFmpeg sees it, and the index FFmpeg built from it afterwards. For bytes,
 * FFmpeg pulls data through the read and seek callbacks of a small cursor object. Each native
 * resource is stored in the MediaInput as soon as it exists, so an early return releases what was
 * made so far through the destructor.
 */
#include "backends/desktop/video/media_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "backends/desktop/av_error.h"
#include "backends/desktop/video/media_memory.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace engine::desktop {

// A read cursor over the caller's bytes, handed to FFmpeg as the opaque pointer. `at` stays
// between 0 and the size: read() advances it by no more than what is left, and seek() rejects
// anything outside.
struct MediaInput::Memory {
  std::span<const std::uint8_t> bytes;
  std::int64_t at = 0;

  static int read(void* opaque, std::uint8_t* buffer, int size) {
    auto& m = *static_cast<Memory*>(opaque);
    const auto left = static_cast<std::int64_t>(m.bytes.size()) - m.at;
    // FFmpeg expects this code at the end of the data, not a count of 0.
    if (left <= 0) return AVERROR_EOF;
    const int count = static_cast<int>(std::min<std::int64_t>(left, size));
    std::memcpy(buffer, m.bytes.data() + m.at, static_cast<std::size_t>(count));
    m.at += count;
    return count;
  }

  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto& m = *static_cast<Memory*>(opaque);
    const auto size = static_cast<std::int64_t>(m.bytes.size());
    std::int64_t to = 0;
    // AVSEEK_FORCE is a flag FFmpeg may add to whence, so it is masked off before the comparison.
    // AVSEEK_SIZE asks for the total size and must leave the position alone.
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE:
        return size;
      case SEEK_SET:
        to = offset;
        break;
      case SEEK_CUR:
        to = m.at + offset;
        break;
      case SEEK_END:
        to = size + offset;
        break;
      default:
        return AVERROR(EINVAL);
    }
    // Seeking exactly to the size is allowed; the next read then reports the end.
    if (to < 0 || to > size) return AVERROR(EINVAL);
    m.at = to;
    return to;
  }
};

namespace {

// The MP4 header check on a file, read with pread: opened without blocking, and only a
// regular file is looked at (anything else is left to the demuxer, which says what it is).
std::optional<std::string> refuse_file_header(const std::string& path, const MediaLimits& limits) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A file that cannot be opened is not refused here, so that avformat_open_input meets the same
  // failure and open_file words it, "file not found" included.
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> refused;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    refused = limits.refuse_mp4_header(
        info.st_size, [fd](std::int64_t offset, unsigned char* buffer, int count) -> int {
          const ssize_t got = ::pread(fd, buffer, static_cast<std::size_t>(count), offset);
          return got < 0 ? 0 : static_cast<int>(got);
        });
  }
  ::close(fd);
  return refused;
}

// The index the demuxer built while reading the header (every container's, an MP4's
// fragments' and a Matroska file's cues included), held to the same limit.
std::optional<std::string> refuse_index(const AVFormatContext* format, const MediaLimits& limits) {
  std::int64_t entries = 0;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    entries += avformat_index_get_entries_count(format->streams[i]);
  return limits.refuse_index(entries, entries * static_cast<std::int64_t>(sizeof(AVIndexEntry)));
}

}  // namespace

// The demuxer is closed first because it may still use io_, which custom I/O leaves for us to
// free. The buffer is taken from io_, not from the pointer first allocated, since FFmpeg may have
// replaced it. memory_ goes last, after this body, so the callbacks' data outlives both.
MediaInput::~MediaInput() {
  avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

Result<std::unique_ptr<MediaInput>> MediaInput::open_file(const std::string& path,
                                                          const MediaLimits& limits) {
  bound_media_allocations();
  if (auto refused = refuse_file_header(path, limits)) return Error{*refused};
  std::unique_ptr<MediaInput> input(new MediaInput());
  const int code = avformat_open_input(&input->format_, path.c_str(), nullptr, nullptr);
  if (code < 0) {
    return Error{code == AVERROR(ENOENT) ? "file not found"
                                         : "cannot read the file (" + av_error_text(code) + ")"};
  }
  // This can only come after the open, as the index does not exist until the demuxer has read the
  // header.
  if (auto refused = refuse_index(input->format_, limits)) return Error{*refused};
  return input;
}

Result<std::unique_ptr<MediaInput>> MediaInput::open_memory(std::span<const std::uint8_t> bytes,
                                                            const MediaLimits& limits) {
  bound_media_allocations();
  const auto refused_header = limits.refuse_mp4_header(
      static_cast<std::int64_t>(bytes.size()),
      [bytes](std::int64_t offset, unsigned char* buffer, int count) -> int {
        const auto left = static_cast<std::int64_t>(bytes.size()) - offset;
        // With 100 bytes, a request for 16 at offset 90 gets 10; at offset 200 `left` is -100,
        // which clamps to 0 and skips the copy.
        const int got = static_cast<int>(std::clamp<std::int64_t>(left, 0, count));
        if (got > 0) std::memcpy(buffer, bytes.data() + offset, static_cast<std::size_t>(got));
        return got;
      });
  if (refused_header) return Error{*refused_header};
  constexpr int kBufferSize = 32768;
  std::unique_ptr<MediaInput> input(new MediaInput());
  input->memory_ = std::make_unique<Memory>();
  input->memory_->bytes = bytes;
  // Allocated with av_malloc because FFmpeg may free or replace the buffer itself.
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (!buffer) return Error{"out of memory"};
  input->io_ = avio_alloc_context(buffer, kBufferSize, 0, input->memory_.get(), &Memory::read,
                                  nullptr, &Memory::seek);
  if (!input->io_) {
    // Without a context nothing owns the buffer yet, so the destructor would not find it.
    av_free(buffer);
    return Error{"out of memory"};
  }
  input->format_ = avformat_alloc_context();
  if (!input->format_) return Error{"out of memory"};
  input->format_->pb = input->io_;
  input->format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context (not our reading context).
  const int code = avformat_open_input(&input->format_, nullptr, nullptr, nullptr);
  if (code < 0) return Error{"cannot read the file (" + av_error_text(code) + ")"};
  if (auto refused = refuse_index(input->format_, limits)) return Error{*refused};
  return input;
}

}  // namespace engine::desktop
