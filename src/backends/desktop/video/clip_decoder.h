#pragma once

// One clip file opened for decoding on one thread: the demuxer, a single-threaded video
// decoder (frame threading would hold one more frame per thread before the first picture)
// and, when a sink is given, the first audio track resampled to the mixer's format.
//
// Not thread-safe: a stream's worker thread owns its decoder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct AVFrame;

namespace engine::desktop {

// A decoded picture in YUV 4:2:0 (other pixel formats are converted), with its index in
// the clip (from its presentation time) and that time in seconds from the clip's start.
struct DecodedFrame {
  long index = 0;
  double time = 0;
  std::shared_ptr<AVFrame> frame;
};

// Interleaved stereo float samples at the mixer's rate, in clip order.
using AudioSink = std::function<void(std::span<const float> samples)>;

class ClipDecoder {
 public:
  // Opens `path` and its video decoder. On failure returns null and puts one line in
  // `error`: the file is missing or unreadable, not a clip (or corrupt), has no video
  // stream, or its codec is not supported.
  static std::unique_ptr<ClipDecoder> open(const std::string& path, std::string& error,
                                           AudioSink audio = {}, int audio_rate = 48000);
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

 private:
  struct Impl;
  explicit ClipDecoder(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  double frame_rate_ = 0;
  double length_ = 0;
  long frame_count_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string error_;
};

}  // namespace engine::desktop
