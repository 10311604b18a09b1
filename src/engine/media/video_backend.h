#pragma once

// The decoding seam: a backend turns a clip or a file location into a per-player stream
// that knows its frame index, its length and, in a window build, its current picture.
//
// A stream is driven by its player from the media phase: `advance(delta)` moves playback
// on by `delta` seconds; `reached_end()` tells whether that advance passed the clip's end
// (a looping stream has already wrapped to its start by then, a non-looping one holds its
// last frame and advances no further). Each backend documents its own timing; the headless
// one is exact and deterministic (backends/headless/headless_video.h).

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "engine/media/assets.h"

namespace engine {

// A decoded picture: `rgba` holds width × height pixels, 4 bytes each, rows top first.
// Valid until the stream's next advance or restart.
struct VideoPicture {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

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
