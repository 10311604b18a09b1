#pragma once

// FFmpeg video backend: each stream demuxes and decodes its clip file on a worker thread of
// its own into a bounded queue of YUV 4:2:0 pictures; the main thread only takes pictures
// from the queue. Opening a stream prerolls it: the worker opens the file and decodes the
// first picture at once, so a player that plays it later shows that picture at its first
// advance.
//
// Timing, side by side with the timed backend (backends/common/timed_video.h):
//   headless                                   FFmpeg
//   frame 0 out 0.05 s after play              frame 0 out at the first advance after play
//                                              once its picture is decoded (prerolled
//                                              streams: that very advance)
//   frame() = floor((t - 0.05) × rate)         frame() = the index of the picture on show,
//                                              the newest one whose presentation time is
//                                              at most t (t counted from frame 0's advance)
//   the end is reached when t - 0.05 >= length the end is reached when t >= length
//                                              (length = frames ÷ rate, as the container
//                                              says)
//   reached_end() true for that advance only, at most one end per advance (both)
//   looping: time past the end carries over, frame() back at 0 at once (both): the worker
//            has already gone back to the start and queued the next pass's first pictures
//   not looping: the last picture is held and later advances change nothing (both)
//   restart(): back to the start, frame() -1 (both); restarting a stream that has not
//              been played since it was opened or rewound costs nothing
// A picture that is due but not decoded yet is a late frame: the previous picture stays
// on show and the backend counts it. The one wait in real-time play: a stream played before
// its preroll finished waits for its first picture at its first advance, at most
// `cold_start_wait_s` (the game assigns some clips in the frame it plays them). In step-by-step
// mode (`wait_for_pictures`, the window build's --fixed-step) an advance instead waits for the
// picture it must show, so the same script on the same media gives the same frames whatever the
// machine's speed.
//
// A clip that cannot be opened, is corrupt, has no video stream, an unsupported codec or
// pictures larger than the media limits (media_limits.h) gives a stream whose error() says
// which, in one line, and which never shows a frame. A clip that plays with pictures lost
// (damaged or cut off) is told once on the options' log after its first pass.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/media/video_backend.h"

namespace engine::desktop {

class AudioMixer;

struct FfmpegVideoOptions {
  bool wait_for_pictures = false;  // step-by-step: an advance waits for its picture
  int queue_pictures = 3;          // pictures decoded ahead while playing (2..4)
  // A stream played before its preroll finished (a clip assigned in the frame it plays)
  // waits this long at most, once, for its first picture, so that its slot does not show
  // a frame without one. Prerolled streams never wait.
  double cold_start_wait_s = 0.05;
  AudioMixer* mixer = nullptr;  // plays the clips' audio track 0; none: silent
  // Where a damaged clip is told (once, after its first pass): "video: clip '...' is
  // damaged: 12 of 60 pictures could not be decoded".
  std::function<void(std::string_view)> log;
};

// Counts over every stream the backend opened, read on the main thread.
struct VideoCounters {
  std::uint64_t streams_opened = 0;
  std::uint64_t late_frames = 0;     // advances in which the due picture was not decoded
  std::uint64_t pictures_shown = 0;  // new pictures put on show
  std::uint64_t cold_starts = 0;     // plays that had to wait for their first picture
  // The largest gap between a picture's time and its sound's, seen while following it (a
  // pass's first quarter second, while the device starts, left out).
  double sound_drift_max_s = 0;
};

class FfmpegVideoBackend final : public VideoBackend {
 public:
  explicit FfmpegVideoBackend(FfmpegVideoOptions options = {});
  ~FfmpegVideoBackend() override;

  std::unique_ptr<VideoStream> open(const VideoClip& clip) override;
  std::unique_ptr<VideoStream> open_url(std::string_view url) override;

  const VideoCounters& counters() const { return *counters_; }

 private:
  std::unique_ptr<VideoStream> open_file(std::string path);

  FfmpegVideoOptions options_;
  std::shared_ptr<VideoCounters> counters_;  // shared with the streams, which may outlive us
};

// Waits until a stream of this backend has decoded its first picture, or found it cannot.
// For tests and benchmarks, which measure from a prerolled stream; a stream of another
// backend returns at once.
void wait_until_prerolled(const VideoStream& stream);

}  // namespace engine::desktop
