/*
 * Drives one page video element for each stream. Each advance starts the element if needed, polls
 * its state and derives the frame index, duration, failure and end flags that the getters then
 * report. Streams enter themselves in a list shared with the backend, whose end_frame pauses those
 * not advanced since its last call. The picture a stream hands out carries a tag, from which
 * element_of recovers the element.
 */
#include "backends/web/web_video.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "backends/web/browser.h"

namespace engine::web {

namespace {

// What a stand-in picture's `keep` holds: the element it stands for.
struct ElementTag {
  int element = 0;
  std::uint8_t pixel[4] = {0, 0, 0, 255};
};

}  // namespace

// The pointers do not own the streams. Each stream shares ownership of the list, so one that
// outlives the backend can still take itself out.
struct StreamList {
  std::vector<WebVideoBackend::Stream*> live;
};

struct WebVideoBackend::Stream final : public VideoStream {
  Stream(std::shared_ptr<StreamList> list, const std::string& url, std::optional<VideoClip> clip)
      : list_(std::move(list)), clip_(std::move(clip)) {
    tag_ = std::make_shared<ElementTag>();
    tag_->element = gf_video_open(url.c_str());
    picture_ = rgba_picture(1, 1, tag_->pixel, tag_);
    list_->live.push_back(this);
  }
  ~Stream() override {
    std::erase(list_->live, this);
    gf_video_close(tag_->element);
  }

  void advance(double) override {
    advanced_ = true;
    if (!playing_) {
      gf_video_play(tag_->element);
      playing_ = true;
    }
    double state[kVideoStateSize] = {};
    gf_video_state(tag_->element, state);
    failed_ = state[kVideoFailed] != 0;
    duration_ = state[kVideoDuration];
    const auto wraps = static_cast<long>(state[kVideoWraps]);
    const bool ended = state[kVideoEnded] != 0;
    // True for a single advance: a looping stream compares the wrap count with the last one seen,
    // and a non-looping one uses end_reported_ because the ended state can be read again on later
    // polls.
    reached_end_ = (looping_ && wraps != wraps_) || (!looping_ && ended && !end_reported_);
    wraps_ = wraps;
    if (ended) end_reported_ = true;
    // No picture yet, so picture() returns null. The end flags are already set above, so an end is
    // still reported in this case.
    if (state[kVideoPresented] < 1) {
      frame_ = -1;
      return;
    }
    const long last = std::max(0L, frame_count() - 1);
    // The small addition guards against times just below a frame boundary: 0.09999 s at 30 frames
    // a second is 2.9997, which floors to 3 instead of 2. The clamp keeps the index within the
    // clip, and a finished clip rests on its last frame.
    frame_ = ended && !looping_
                 ? last
                 : std::clamp(
                       static_cast<long>(std::floor(state[kVideoMediaTime] * frame_rate() + 1e-3)),
                       0L, last);
  }

  void restart() override {
    gf_video_rewind(tag_->element);
    // Makes the next advance call play again. The end flags and wrap count are cleared with it, so
    // the new run can report its own end.
    playing_ = false;
    // Read again at the next advance: the page loads a failed element again once the
    // network is back.
    failed_ = false;
    frame_ = -1;
    reached_end_ = false;
    end_reported_ = false;
    wraps_ = 0;
  }

  void set_looping(bool looping) override {
    looping_ = looping;
    gf_video_set_loop(tag_->element, looping ? 1 : 0);
  }

  long frame() const override { return frame_; }
  double length() const override {
    if (clip_ && clip_->length() > 0) return clip_->length();
    return duration_;
  }
  double frame_rate() const override {
    return clip_ && clip_->frame_rate > 0 ? clip_->frame_rate : 30;
  }
  bool reached_end() const override { return reached_end_; }
  const VideoPicture* picture() const override { return frame_ >= 0 ? &picture_ : nullptr; }
  std::string_view error() const override {
    return failed_ ? "the browser cannot play this clip" : std::string_view();
  }
  void set_track_audio(int track, bool mute, float volume) override {
    if (track == 0) gf_video_set_audio(tag_->element, mute ? 1 : 0, std::clamp(volume, 0.0f, 1.0f));
  }

  // Pauses the element when no player advanced it since the last call.
  void end_frame() {
    // A paused stream needs no separate resume: with playing_ false, its next advance plays the
    // element.
    if (!advanced_ && playing_) {
      gf_video_pause(tag_->element);
      playing_ = false;
    }
    advanced_ = false;
  }

  int element() const { return tag_->element; }

 private:
  // Falls back to the polled duration: 2.5 s at 30 frames a second gives 75 frames, so the last
  // index is 74. Before the first advance the duration is 0.
  long frame_count() const {
    if (clip_ && clip_->frame_count > 0) return clip_->frame_count;
    return static_cast<long>(std::lround(duration_ * frame_rate()));
  }

  std::shared_ptr<StreamList> list_;
  std::optional<VideoClip> clip_;
  std::shared_ptr<ElementTag> tag_;
  VideoPicture picture_;
  long frame_ = -1;
  long wraps_ = 0;
  double duration_ = 0;
  bool looping_ = false;
  bool playing_ = false;
  bool advanced_ = false;
  bool reached_end_ = false;
  bool end_reported_ = false;
  bool failed_ = false;
};

WebVideoBackend::WebVideoBackend(ClipTiming timing)
    : timing_(std::move(timing)), streams_(std::make_shared<StreamList>()) {}

WebVideoBackend::~WebVideoBackend() = default;

std::unique_ptr<VideoStream> WebVideoBackend::open(const VideoClip& clip) {
  return std::make_unique<Stream>(streams_, clip.source, clip);
}

std::unique_ptr<VideoStream> WebVideoBackend::open_url(std::string_view url) {
  std::optional<VideoClip> clip = timing_ ? timing_(url) : std::nullopt;
  return std::make_unique<Stream>(streams_, std::string(url), std::move(clip));
}

void WebVideoBackend::end_frame() {
  for (Stream* stream : streams_->live) stream->end_frame();
}

int WebVideoBackend::element_of(const VideoPicture* picture) {
  if (!picture || !picture->keep || picture->width != 1 || picture->height != 1) return 0;
  // Only this backend's pictures point their plane into the tag their `keep` holds.
  const auto* kept = static_cast<const std::uint8_t*>(picture->keep.get());
  // Compared before the cast below, because another picture's `keep` may hold an object of a
  // different type.
  if (picture->planes[0] != kept + offsetof(ElementTag, pixel)) return 0;
  return static_cast<const ElementTag*>(picture->keep.get())->element;
}

}  // namespace engine::web
