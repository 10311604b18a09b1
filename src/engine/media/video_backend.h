#pragma once

// The decoding seam: a backend turns a clip or a file location into a per-player stream
// that knows its frame index, its length and, in a window build, its current picture.
//
// A stream is driven by its player from the media phase: `advance(delta)` moves playback
// on by `delta` seconds; `reached_end()` tells whether that advance passed the clip's end
// (a looping stream has already wrapped to its start by then, a non-looping one holds its
// last frame and advances no further). Each backend documents its own timing; the headless
// one is exact and deterministic (backends/common/timed_video.h), the FFmpeg one follows
// the same rules on real pictures (backends/desktop/video/ffmpeg_video.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/media/assets.h"

namespace engine {

enum class PictureFormat {
  Rgba,    // one plane, 4 bytes a pixel (R, G, B, A)
  Yuv420,  // planes Y, U, V; U and V have half the width and height, rounded up
};

// A decoded picture: its format, size and planes, rows top first. Each plane row starts
// `strides[i]` bytes after the previous one (a stride is at least the row's bytes).
//
// The planes belong to `keep`: whoever copies the picture (with `keep`) holds the memory
// behind the planes alive, so a render texture or a renderer refers to a decoder's picture
// instead of copying it. A picture without `keep` is valid only until its stream's next
// advance or restart; a holder that needs it longer copies the bytes (see `own_copy`).
struct VideoPicture {
  PictureFormat format = PictureFormat::Rgba;
  int width = 0;
  int height = 0;
  std::array<const std::uint8_t*, 3> planes{};
  std::array<int, 3> strides{};
  std::shared_ptr<const void> keep;

  // Number of planes of the format (1 or 3).
  int plane_count() const { return format == PictureFormat::Rgba ? 1 : 3; }
  // Width and height of plane `i` in samples, and the bytes of one of its rows.
  int plane_width(int i) const;
  int plane_height(int i) const;
  std::size_t plane_row_bytes(int i) const;
  // True when the size is positive and every plane is present with a stride that holds a
  // whole row. A renderer or texture drops a picture that is not.
  bool valid() const;
};

// A copy of `picture` whose planes live in memory of its own, held by the copy's `keep`.
// An invalid picture gives an empty one.
VideoPicture own_copy(const VideoPicture& picture);

// An RGBA picture of width × height over `bytes` (4 bytes a pixel, rows packed), kept
// alive by `keep` when given. Used by backends and tests that make pictures themselves.
VideoPicture rgba_picture(int width, int height, const std::uint8_t* bytes,
                          std::shared_ptr<const void> keep = {});

class VideoStream {
 public:
  virtual ~VideoStream() = default;

  // --- Playback -----------------------------------------------------------------------
  virtual void advance(double delta) = 0;
  // Back to the start, as if just opened (the first frame takes its usual time again).
  virtual void restart() = 0;
  virtual void set_looping(bool looping) = 0;

  // --- State --------------------------------------------------------------------------
  // Index of the frame on show; -1 until the first frame is out.
  virtual long frame() const = 0;
  virtual double length() const = 0;      // seconds; 0 when unknown
  virtual double frame_rate() const = 0;  // frames per second; 0 when unknown
  // True when the last advance passed the end of the clip.
  virtual bool reached_end() const = 0;
  // The picture of the current frame, or null (none yet, or a backend without pictures).
  // The pointer is valid until the next advance or restart; a copy of the picture with its
  // `keep` stays valid as long as it is held.
  virtual const VideoPicture* picture() const = 0;
  // Why this stream will never produce a frame (the source cannot be found or read), or
  // empty when it is fine. The player logs it once.
  virtual std::string_view error() const { return {}; }

  // --- Audio of the clip's own tracks -------------------------------------------------
  // Backends that play a clip's sound apply these; the default ignores them.
  virtual void set_track_audio(int /*track*/, bool /*mute*/, float /*volume*/) {}
};

class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  // A stream for a clip asset (a file or an entry of a loaded pack).
  virtual std::unique_ptr<VideoStream> open(const VideoClip& clip) = 0;
  // A stream for a file location. Never null: a location that cannot be opened yields a
  // stream that reports `error()` and never produces a frame.
  virtual std::unique_ptr<VideoStream> open_url(std::string_view url) = 0;
};

}  // namespace engine
