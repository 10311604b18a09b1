#pragma once

// The worker thread of one video stream: opens the clip, decodes ahead into a bounded
// queue of pictures and goes back to the start when asked or, for a looping stream, when
// it reaches the end, so the next pass's first pictures are queued before the last ones
// of this pass have been shown.
//
// The main thread reads the queue without waiting, except in step-by-step mode, where it
// waits for the picture it must show. A rewind bumps the generation: pictures of an older
// generation never reach the queue. Pictures carry the pass of the clip they belong to
// (0 for the first play, then one more for each loop).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "backends/desktop/video/clip_decoder.h"

namespace engine::desktop {

struct ClipInfo {
  bool opened = false;  // the open has finished (well or not)
  std::string error;    // why the clip cannot play; empty when it can
  // After the first pass to the end: the pictures (and sound) that could not be decoded,
  // in one line; empty for a whole clip.
  std::string damage;
  double frame_rate = 0;
  double length = 0;
  long frame_count = 0;
  int width = 0;
  int height = 0;
  bool has_audio = false;
};

// Sound of the clip's track 0 as it is decoded, with the generation and pass it belongs to.
using StreamAudioSink =
    std::function<void(std::span<const float> samples, std::uint64_t generation, int pass)>;

struct QueuedPicture {
  DecodedFrame decoded;
  int pass = 0;
};

class StreamWorker {
 public:
  // Starts the thread, which opens `path` at once and decodes its first picture.
  StreamWorker(std::string path, StreamAudioSink audio, int audio_rate);
  ~StreamWorker();  // ends and joins the thread
  StreamWorker(const StreamWorker&) = delete;
  StreamWorker& operator=(const StreamWorker&) = delete;

  ClipInfo info() const;
  ClipInfo wait_info() const;  // waits for the open to finish

  // The oldest queued picture, if any.
  std::optional<QueuedPicture> front() const;
  void pop();
  // True when no more pictures of `pass` will come (the worker ended it or moved on).
  bool pass_finished(int pass) const;
  // Waits until a picture is queued or no more pictures of `pass` will come.
  void wait_for_picture(int pass) const;
  void wait_for_picture(int pass, double seconds) const;  // at most `seconds`

  // How many pictures the worker decodes ahead (at least 1).
  void set_capacity(int pictures);
  void set_looping(bool looping);
  // Drops the queue and starts again from the first picture; returns the new generation.
  std::uint64_t rewind();

 private:
  void run(const std::string& path, StreamAudioSink audio, int audio_rate);
  bool picture_or_end(int pass) const;  // with the lock held

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  ClipInfo info_;
  std::deque<QueuedPicture> queue_;
  int capacity_ = 1;
  bool looping_ = false;
  bool quit_ = false;
  std::uint64_t generation_ = 0;
  int decoding_pass_ = 0;  // the pass the worker is decoding
  int ended_pass_ = -1;    // the last pass the worker finished without looping on
  bool damage_told_ = false;
  // The worker's own position, for tagging sound (worker thread only).
  std::uint64_t audio_generation_ = 0;
  int audio_pass_ = 0;
  std::thread thread_;
};

}  // namespace engine::desktop
