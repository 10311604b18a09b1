#pragma once

// The one mixer of the window build: every sound the game plays (audio sources' clips and
// the sound of each video player's track 0) is a voice summed into interleaved stereo float
// at the device's rate. The device's thread calls `mix`; the main thread and the video
// workers add, change and end voices. Gains move to their target over a short ramp (5 ms),
// so a start, a stop, a mute or a volume change never clicks, and take effect within the
// buffer being mixed.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace engine::desktop {

inline constexpr int kMixRate = 48000;
inline constexpr int kRampFrames = kMixRate / 200;  // 5 ms

// Decoded samples of a clip: interleaved stereo float at kMixRate.
using Samples = std::vector<float>;

// A voice fed while it plays (a video's sound track): samples arrive tagged with the pass
// of the clip they belong to and the generation of the stream's last rewind; samples of an
// older generation are dropped.
class StreamVoice {
 public:
  void push(std::span<const float> samples, std::uint64_t generation, int pass);
  // Drops what is queued and waits for samples of `generation`; stops consuming.
  void reset(std::uint64_t generation);
  void set_playing(bool playing);
  void set_gain(float gain);
  // Seconds of `pass` played so far, or -1 while the voice plays another pass.
  double played_seconds(int pass) const;
  // Seconds queued and not yet played.
  double queued_seconds() const;

 private:
  friend class AudioMixer;
  struct Chunk {
    int pass;
    std::vector<float> samples;
  };
  void mix_into(std::span<float> out);  // device thread

  mutable std::mutex mutex_;
  std::deque<Chunk> chunks_;
  std::size_t offset_ = 0;  // into the front chunk
  std::size_t queued_ = 0;  // samples queued
  std::uint64_t generation_ = 0;
  bool playing_ = false;
  float target_gain_ = 1;
  float gain_ = 0;
  int playing_pass_ = 0;
  std::uint64_t played_in_pass_ = 0;  // stereo frames
  bool closing_ = false;
};

class AudioMixer {
 public:
  using VoiceId = std::uint64_t;

  // Starts a clip from its beginning; `gain` 0..1.
  VoiceId play(std::shared_ptr<const Samples> samples, float gain, bool loop);
  void set_gain(VoiceId voice, float gain);
  // Ramps the voice out and forgets it.
  void stop(VoiceId voice);
  bool playing(VoiceId voice) const;

  // A voice for a video's sound; it lives until `close_stream` (ramped out).
  std::shared_ptr<StreamVoice> open_stream();
  void close_stream(const std::shared_ptr<StreamVoice>& voice);

  // Whether a device plays the mix (false: the mix is not heard, so pictures do not wait
  // for it).
  void set_device_running(bool running) { device_running_ = running; }
  bool device_running() const { return device_running_; }

  // Fills `out` (interleaved stereo) with the sum of every voice. The device's thread.
  void mix(std::span<float> out);

 private:
  struct ClipVoice {
    VoiceId id;
    std::shared_ptr<const Samples> samples;
    std::size_t at = 0;
    bool loop = false;
    float gain = 0;
    float target = 1;
    bool stopping = false;
  };

  mutable std::mutex mutex_;
  std::vector<ClipVoice> clips_;
  std::vector<std::shared_ptr<StreamVoice>> streams_;
  VoiceId next_id_ = 1;
  std::atomic<bool> device_running_{false};
  std::vector<float> scratch_;
};

}  // namespace engine::desktop
