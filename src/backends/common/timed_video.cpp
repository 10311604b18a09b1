/*
 * A stream keeps one clip position in seconds, which `advance` moves and `frame` turns into an
 * index, so equal steps give equal frames. The position starts below zero to hold back the first
 * frame, and `restart` returns it there. The backend makes streams from a clip or from a location
 * resolved by the lookup; without a usable clip, a stream carries an error text and stays inert.
 */
#include "backends/common/timed_video.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/clock.h"

namespace engine::common {
namespace {

class TimedVideoStream final : public VideoStream {
 public:
  TimedVideoStream(std::optional<VideoClip> clip, std::string error)
      : clip_(std::move(clip)), error_(std::move(error)) {
    // Dropping the clip lets the other methods test just `clip_`: length and rate read 0 and
    // `frame` gives -1.
    if (clip_ && (clip_->frame_count <= 0 || clip_->frame_rate <= 0)) {
      error_ = "the clip has no frames";
      clip_.reset();
    }
  }

  void advance(double delta) override {
    // Cleared before the early return, so the end flag lasts one advance even on a finished
    // stream.
    reached_end_ = false;
    // Once finished, turning looping on doesn't resume the stream; `restart` does.
    if (!clip_ || finished_) return;
    position_ += std::max(0.0, delta);
    const double length = clip_->length();
    if (position_ + kTimeEpsilon < length) return;
    reached_end_ = true;
    if (looping_) {
      // The time past the end belongs to the next pass; never wrap to before its start.
      position_ = std::max(0.0, position_ - length);
      if (position_ >= length) position_ = std::fmod(position_, length);
    } else {
      finished_ = true;
    }
  }

  void restart() override {
    position_ = -kFirstFrameDelay;
    reached_end_ = false;
    finished_ = false;
  }

  void set_looping(bool looping) override { looping_ = looping; }

  long frame() const override {
    if (!clip_ || position_ + kTimeEpsilon < 0) return -1;
    const long last = clip_->frame_count - 1;
    if (finished_) return last;
    // At 30 frames a second, position 0.1 gives index 3; the epsilon keeps a sum just under 0.1
    // from giving 2.
    const auto index =
        static_cast<long>(std::floor((position_ + kTimeEpsilon) * clip_->frame_rate));
    return std::clamp(index, 0L, last);
  }

  double length() const override { return clip_ ? clip_->length() : 0; }
  double frame_rate() const override { return clip_ ? clip_->frame_rate : 0; }
  bool reached_end() const override { return reached_end_; }
  const VideoPicture* picture() const override { return nullptr; }
  std::string_view error() const override { return error_; }

 private:
  std::optional<VideoClip> clip_;  // the timing; empty when the source is unusable
  std::string error_;
  double position_ = -kFirstFrameDelay;  // seconds of clip time; negative before frame 0
  bool looping_ = false;
  bool reached_end_ = false;
  bool finished_ = false;
};

class TimedVideoBackend final : public VideoBackend {
 public:
  explicit TimedVideoBackend(VideoClipLookup lookup) : lookup_(std::move(lookup)) {}

  std::unique_ptr<VideoStream> open(const VideoClip& clip) override {
    return std::make_unique<TimedVideoStream>(clip, std::string());
  }

  std::unique_ptr<VideoStream> open_url(std::string_view url) override {
    // The lookup may be empty, and calling an empty std::function throws.
    std::optional<VideoClip> clip = lookup_ ? lookup_(url) : std::nullopt;
    if (!clip) return std::make_unique<TimedVideoStream>(std::nullopt, "file not found");
    return std::make_unique<TimedVideoStream>(std::move(clip), std::string());
  }

 private:
  VideoClipLookup lookup_;
};

}  // namespace

std::unique_ptr<VideoBackend> make_timed_video_backend(VideoClipLookup lookup) {
  return std::make_unique<TimedVideoBackend>(std::move(lookup));
}

}  // namespace engine::common
