#pragma once

// The one mixer of the window build: every sound the game plays (audio sources' clips and
// the sound of each video player's track 0) is a voice summed into interleaved stereo float
// at the device's rate. Gains move to their target over a short ramp (5 ms), so a start, a
// stop, a mute or a volume change never clicks, and take effect within the buffer being
// mixed.
//
// Threads. The device's thread calls `mix`, and waits for nothing there: it takes no lock,
// allocates nothing and frees nothing. The main thread reaches it through a lock-free queue
// of commands (play, gain, stop, open and close a stream); the device hands back the voices
// it has finished with through another, and the main thread lets go of their samples when
// it next calls the mixer. A stream voice is fed by its video worker through a queue of its
// own: the worker fills chunks (allocated on the worker's thread), the device plays them and
// hands each back empty for the worker to fill again. Everything else is atomics.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "backends/desktop/audio/spsc_ring.h"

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
  StreamVoice() = default;
  ~StreamVoice();
  StreamVoice(const StreamVoice&) = delete;
  StreamVoice& operator=(const StreamVoice&) = delete;

  // The feeding thread (one at a time): queues samples. Samples that find the queue full
  // (some five seconds ahead of what is heard) are dropped and counted.
  void push(std::span<const float> samples, std::uint64_t generation, int pass);
  // Drops what is queued and waits for samples of `generation`; stops consuming.
  void reset(std::uint64_t generation);
  void set_playing(bool playing);
  void set_gain(float gain);
  // Seconds of `pass` played so far, or -1 while the voice plays another pass (or has not
  // taken in the last reset yet).
  double played_seconds(int pass) const;
  // Seconds queued and not yet played.
  double queued_seconds() const;
  std::uint64_t dropped_samples() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  friend class AudioMixer;
  static constexpr std::size_t kChunkSamples = 4096;  // 2048 stereo frames, 43 ms
  static constexpr std::size_t kChunks = 256;         // some five seconds ahead
  struct Chunk {
    std::uint64_t generation = 0;
    int pass = 0;
    std::size_t size = 0;
    std::unique_ptr<float[]> samples = std::make_unique<float[]>(kChunkSamples);
  };
  void mix_into(std::span<float> out);  // device thread
  // Device thread: done once closed and ramped out (or with nothing left to play).
  bool finished() const;
  void hand_back(Chunk* chunk);  // device thread

  SpscRing<Chunk*, kChunks + 1> queue_;     // feeder -> device
  SpscRing<Chunk*, kChunks + 2> returned_;  // device -> feeder, never full
  std::size_t chunks_made_ = 0;             // feeder's

  std::atomic<std::uint64_t> generation_{0};
  std::atomic<std::uint64_t> device_generation_{0};  // the generation the device plays
  std::atomic<bool> playing_{false};
  std::atomic<float> target_gain_{1};
  std::atomic<bool> closing_{false};
  std::atomic<std::int64_t> queued_{0};  // samples pushed and not yet played or dropped
  // The pass being played (high 24 bits) and its stereo frames played (low 40 bits).
  std::atomic<std::uint64_t> played_{0};
  std::atomic<std::uint64_t> dropped_{0};

  // Device thread only.
  Chunk* current_ = nullptr;
  std::size_t offset_ = 0;  // into current_
  float gain_ = 0;
  int playing_pass_ = 0;
  std::uint64_t played_in_pass_ = 0;
};

class AudioMixer {
 public:
  using VoiceId = std::uint64_t;

  AudioMixer() = default;
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // --- Main thread (any thread but the device's; calls are serialised) ----------------
  // Starts a clip from its beginning; `gain` 0..1.
  VoiceId play(std::shared_ptr<const Samples> samples, float gain, bool loop);
  void set_gain(VoiceId voice, float gain);
  // Ramps the voice out and forgets it.
  void stop(VoiceId voice);
  bool playing(VoiceId voice);
  // Clip voices the mixer still holds samples for (playing, ramping out, or ended and not
  // yet handed back).
  std::size_t held_voices();

  // A voice for a video's sound; it lives until `close_stream` (ramped out).
  std::shared_ptr<StreamVoice> open_stream();
  void close_stream(const std::shared_ptr<StreamVoice>& voice);

  // Whether a device plays the mix (false: the mix is not heard, so pictures do not wait
  // for it).
  void set_device_running(bool running) { device_running_ = running; }
  bool device_running() const { return device_running_; }
  // Whether anything calls `mix` (false when no device could be opened): without it, the
  // mixer keeps no voices, which nothing would ever hand back.
  void set_mixed(bool mixed) { mixed_ = mixed; }

  // --- The device's thread --------------------------------------------------------------
  // Fills `out` (interleaved stereo) with the sum of every voice.
  void mix(std::span<float> out);

 private:
  static constexpr std::size_t kMaxClips = 64;
  static constexpr std::size_t kMaxStreams = 32;
  static constexpr std::size_t kQueue = 1024;

  struct Command {
    enum class Kind { Play, Gain, Stop, OpenStream } kind = Kind::Play;
    VoiceId id = 0;
    const Samples* samples = nullptr;
    StreamVoice* stream = nullptr;
    float gain = 0;
    bool loop = false;
  };
  // What the device has finished with: a clip voice or a stream.
  struct Done {
    VoiceId id = 0;
    StreamVoice* stream = nullptr;
  };
  struct ClipVoice {
    VoiceId id = 0;
    const Samples* samples = nullptr;
    std::size_t at = 0;
    bool loop = false;
    float gain = 0;
    float target = 1;
    bool stopping = false;
  };
  struct Held {
    std::shared_ptr<const Samples> samples;
    bool stopped = false;  // by stop(), or by its own end
  };

  void send(const Command& command);  // with main_ held
  void collect();                     // with main_ held: takes back what the device is done with
  void take_commands();               // device thread

  // Main thread's side.
  std::mutex main_;  // serialises the main-thread calls; the device never takes it
  std::map<VoiceId, Held> held_;
  std::map<StreamVoice*, std::shared_ptr<StreamVoice>> held_streams_;
  VoiceId next_id_ = 1;
  SpscRing<Command, kQueue> commands_;                     // main -> device
  SpscRing<Done, kQueue + kMaxClips + kMaxStreams> done_;  // device -> main
  std::atomic<bool> device_running_{false};
  std::atomic<bool> mixed_{true};

  // Device thread only: fixed arrays, so that starting a voice allocates nothing.
  std::array<ClipVoice, kMaxClips> clips_{};
  std::size_t clip_count_ = 0;
  std::array<StreamVoice*, kMaxStreams> streams_{};
  std::size_t stream_count_ = 0;
};

}  // namespace engine::desktop
