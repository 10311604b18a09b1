#pragma once

// One clip file opened for decoding on one thread: the demuxer, a single-threaded video
// decoder (frame threading would hold one more frame per thread before the first picture)
// and, when a sink is given, the first audio track resampled to the mixer's format.
//
// The game's players and the content tools' check open clips here alike, so a clip the
// check passes is one the game can play. An MP4 is opened without probing its packets (its
// header describes every stream, and probing costs 12-19 ms); when that leaves the
// picture's size or rate unknown (MPEG-4 part 2, for one), the file is probed after all.
// A clip larger than the media limits is refused before anything is decoded.
//
// Not thread-safe: a stream's worker thread owns its decoder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "backends/desktop/media_limits.h"
#include "engine/result.h"

struct AVFrame;

namespace engine::desktop {

class MediaInput;

// A decoded picture in YUV 4:2:0 (other pixel formats are converted), with its index in
// the clip (from its presentation time) and that time in seconds from the clip's start.
struct DecodedFrame {
  long index = 0;
  double time = 0;
  std::shared_ptr<AVFrame> frame;
};

// Interleaved stereo float samples at the mixer's rate, in clip order.
using AudioSink = std::function<void(std::span<const float> samples)>;

struct ClipDecoderOptions {
  AudioSink audio;  // none: the sound is not decoded (nor read)
  int audio_rate = 48000;
  MediaLimits limits;
};

class ClipDecoder {
 public:
  // Opens `path` and its video decoder, or says in one line why it cannot: the file is
  // missing or unreadable, not a clip (or corrupt), has no video stream, has a codec that
  // is not supported, or pictures larger than the limits.
  static Result<std::unique_ptr<ClipDecoder>> open(const std::string& path,
                                                   ClipDecoderOptions options = {});
  // The same from bytes in memory, which must outlive the decoder.
  static Result<std::unique_ptr<ClipDecoder>> open_memory(std::span<const std::uint8_t> bytes,
                                                          ClipDecoderOptions options = {});
  ~ClipDecoder();
  ClipDecoder(const ClipDecoder&) = delete;
  ClipDecoder& operator=(const ClipDecoder&) = delete;

  double frame_rate() const { return frame_rate_; }
  double length() const { return length_; }  // seconds
  long frame_count() const { return frame_count_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool has_audio() const;

  // The next picture in presentation order, or nothing at the end of the clip or on an
  // error that ends decoding (then `error()` says which).
  std::optional<DecodedFrame> next();
  // Back to the first picture; false (with `error()`) when the file cannot seek.
  bool rewind();
  const std::string& error() const { return error_; }

  // After a pass to the end: how many of the clip's pictures could not be decoded
  // (damaged, cut off or refused), and sound frames dropped; 0 for a sound clip.
  long lost_pictures() const;
  int dropped_sound_frames() const;
  // One line about the damage of the last pass ("12 of 60 pictures could not be decoded"),
  // or empty when it had none.
  std::string damage() const;

 private:
  struct Impl;
  explicit ClipDecoder(std::unique_ptr<Impl> impl);
  static Result<std::unique_ptr<ClipDecoder>> start(std::unique_ptr<MediaInput> input,
                                                    ClipDecoderOptions options);

  std::unique_ptr<Impl> impl_;
  double frame_rate_ = 0;
  double length_ = 0;
  long frame_count_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string error_;
};

}  // namespace engine::desktop
