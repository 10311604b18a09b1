#include "backends/desktop/video/ffmpeg_video.h"

#include <algorithm>
#include <cmath>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "backends/desktop/audio/audio_mixer.h"
#include "backends/desktop/video/stream_worker.h"
#include "engine/clock.h"

namespace engine::desktop {
namespace {

VideoPicture picture_of(const std::shared_ptr<AVFrame>& frame) {
  VideoPicture picture;
  picture.format = PictureFormat::Yuv420;
  picture.width = frame->width;
  picture.height = frame->height;
  for (int i = 0; i < 3; ++i) {
    picture.planes[i] = frame->data[i];
    picture.strides[i] = frame->linesize[i];
  }
  picture.keep = frame;  // the decoder's buffer stays alive as long as someone shows it
  return picture;
}

class FfmpegVideoStream final : public VideoStream {
 public:
  FfmpegVideoStream(std::string path, const FfmpegVideoOptions& options,
                    std::shared_ptr<VideoCounters> counters)
      : options_(options),
        counters_(std::move(counters)),
        path_(path),
        voice_(options.mixer ? options.mixer->open_stream() : nullptr),
        worker_(std::move(path), sink(voice_), kMixRate) {}

  ~FfmpegVideoStream() override {
    tell_damage_if_known();
    if (voice_) options_.mixer->close_stream(voice_);
  }

  void advance(double delta) override {
    reached_end_ = false;
    if (!cold_waited_ && !options_.wait_for_pictures) {
      // Played before the preroll finished: wait once, briefly, for the first picture.
      cold_waited_ = true;
      if (!worker_.front() && !worker_.pass_finished(0)) {
        ++counters_->cold_starts;
        worker_.wait_for_picture(0, options_.cold_start_wait_s);
      }
    }
    if (!ready() || finished_) return;
    if (shown_ < 0) {
      // Frame 0 comes out at the first advance that has its picture; time counts from it.
      if (!started_) {
        started_ = true;
        worker_.set_capacity(std::clamp(options_.queue_pictures, 2, 4));
      }
      take_pictures(0);
      position_ = 0;
      if (shown_ >= 0 && voice_) voice_->set_playing(true);  // sound starts with frame 0
      return;
    }
    position_ += std::max(0.0, delta);
    follow_sound();
    if (position_ + kTimeEpsilon >= info_.length) {
      reached_end_ = true;
      tell_damage();
      if (looping_) {
        position_ = std::max(0.0, position_ - info_.length);
        if (position_ >= info_.length) position_ = std::fmod(position_, info_.length);
        ++pass_;
      } else {
        finished_ = true;
        take_pictures(info_.frame_count - 1);
        return;
      }
    }
    const long due =
        std::min(info_.frame_count - 1,
                 static_cast<long>(std::floor((position_ + kTimeEpsilon) * info_.frame_rate)));
    take_pictures(due);
  }

  void restart() override {
    if (!started_ && shown_ < 0) return;  // still at the start: the preroll stands
    tell_damage_if_known();
    const std::uint64_t generation = worker_.rewind();
    if (voice_) voice_->reset(generation);
    worker_.set_capacity(1);
    started_ = false;
    cold_waited_ = false;
    finished_ = false;
    reached_end_ = false;
    shown_ = -1;
    shown_pass_ = 0;
    pass_ = 0;
    position_ = 0;
    picture_ = {};
  }

  void set_looping(bool looping) override {
    looping_ = looping;
    worker_.set_looping(looping);
  }

  void set_track_audio(int track, bool mute, float volume) override {
    if (track == 0 && voice_) voice_->set_gain(mute ? 0.0f : volume);
  }

  long frame() const override { return shown_; }
  double length() const override { return current_info().length; }
  double frame_rate() const override { return current_info().frame_rate; }
  bool reached_end() const override { return reached_end_; }
  const VideoPicture* picture() const override { return shown_ >= 0 ? &picture_ : nullptr; }
  void wait_until_prerolled() const {
    if (!worker_.wait_info().error.empty()) return;
    worker_.wait_for_picture(0);
  }

  std::string_view error() const override {
    error_ = current_info().error;
    return error_;
  }

 private:
  // The clip's description once the worker has opened it (step-by-step: waits for it).
  const ClipInfo& current_info() const {
    if (!info_.opened) info_ = options_.wait_for_pictures ? worker_.wait_info() : worker_.info();
    if (info_.opened && info_.error.empty()) {
      // A clip that opened may still turn out to have no decodable picture.
      if (shown_ < 0) info_.error = worker_.info().error;
    }
    return info_;
  }

  bool ready() const {
    const ClipInfo& info = current_info();
    return info.opened && info.error.empty() && info.frame_rate > 0 && info.frame_count > 0;
  }

  // Shows the newest queued picture of this pass due by `due`. A picture still missing is
  // waited for in step-by-step mode and counted as late otherwise.
  void take_pictures(long due) {
    for (;;) {
      while (auto front = worker_.front()) {
        if (front->pass < pass_) {
          worker_.pop();  // the rest of a pass whose end has gone by
          continue;
        }
        if (front->pass > pass_ || front->decoded.index > due) break;
        show(*front);
        worker_.pop();
      }
      if (shown_pass_ == pass_ && shown_ >= due) return;
      if (worker_.pass_finished(pass_) && !worker_.front()) return;  // nothing more to come
      if (worker_.front() &&
          (worker_.front()->pass > pass_ || worker_.front()->decoded.index > due))
        return;  // the due index has no picture of its own: the last one before it stays
      if (!options_.wait_for_pictures) {
        if (shown_ >= 0) ++counters_->late_frames;
        return;
      }
      worker_.wait_for_picture(pass_);
    }
  }

  // Once per clip, after its first pass: the pictures that could not be decoded.
  void tell_damage() {
    if (damage_told_ || !options_.log) return;
    damage_told_ = true;
    const std::string damage = worker_.info().damage;
    if (!damage.empty()) options_.log("video: clip '" + path_ + "' is damaged: " + damage);
  }

  // A clip stopped or closed before its stated end says its damage too, once the worker has
  // decoded to the end of the file: the game hands its walk and idle clips over before their
  // end, and a clip cut short ends long before its header says.
  void tell_damage_if_known() {
    if (started_ && worker_.pass_finished(0)) tell_damage();
  }

  static StreamAudioSink sink(const std::shared_ptr<StreamVoice>& voice) {
    if (!voice) return {};
    return [voice](std::span<const float> samples, std::uint64_t generation, int pass) {
      voice->push(samples, generation, pass);
    };
  }

  // The picture follows the clip's sound while a device plays it: the position moves
  // toward the sound's (jumping there when more than 40 ms apart). Step-by-step runs and
  // silent machines keep the engine's clock.
  void follow_sound() {
    if (!voice_ || options_.wait_for_pictures || !options_.mixer->device_running()) return;
    if (voice_->queued_seconds() <= 0) return;  // no sound flowing: its clock says nothing
    const double heard = voice_->played_seconds(pass_);
    if (heard < 0) return;
    const double apart = heard - position_;
    if (position_ > 0.25)
      counters_->sound_drift_max_s = std::max(counters_->sound_drift_max_s, std::abs(apart));
    position_ += std::abs(apart) > 0.04 ? apart : apart * 0.1;
    position_ = std::max(0.0, position_);
  }

  void show(const QueuedPicture& queued) {
    shown_ = queued.decoded.index;
    shown_pass_ = queued.pass;
    picture_ = picture_of(queued.decoded.frame);
    ++counters_->pictures_shown;
  }

  FfmpegVideoOptions options_;
  std::shared_ptr<VideoCounters> counters_;
  std::string path_;
  std::shared_ptr<StreamVoice> voice_;  // track 0 in the mixer; null without one
  StreamWorker worker_;                 // last: its thread stops before the rest goes
  mutable ClipInfo info_;
  mutable std::string error_;
  bool looping_ = false;
  bool started_ = false;
  bool cold_waited_ = false;  // this play's one wait for a first picture is spent
  bool finished_ = false;
  bool reached_end_ = false;
  bool damage_told_ = false;
  double position_ = 0;  // seconds since frame 0 of this pass
  int pass_ = 0;
  long shown_ = -1;
  int shown_pass_ = 0;
  VideoPicture picture_;
};

}  // namespace

void wait_until_prerolled(const VideoStream& stream) {
  if (const auto* ffmpeg = dynamic_cast<const FfmpegVideoStream*>(&stream))
    ffmpeg->wait_until_prerolled();
}

FfmpegVideoBackend::FfmpegVideoBackend(FfmpegVideoOptions options)
    : options_(std::move(options)), counters_(std::make_shared<VideoCounters>()) {
  // Each stream reports what went wrong in one line of its own; the libraries' running
  // commentary on damaged packets would only repeat it on stderr.
  av_log_set_level(AV_LOG_FATAL);
}

FfmpegVideoBackend::~FfmpegVideoBackend() = default;

std::unique_ptr<VideoStream> FfmpegVideoBackend::open(const VideoClip& clip) {
  return open_file(clip.source);
}

std::unique_ptr<VideoStream> FfmpegVideoBackend::open_url(std::string_view url) {
  return open_file(std::string(url));
}

std::unique_ptr<VideoStream> FfmpegVideoBackend::open_file(std::string path) {
  ++counters_->streams_opened;
  return std::make_unique<FfmpegVideoStream>(std::move(path), options_, counters_);
}

}  // namespace engine::desktop
