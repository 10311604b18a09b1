#pragma once

// Audio clips decoded whole at load (FFmpeg and libswresample) into the mixer's format,
// kept while anyone plays them. They are decoded off the main thread, by a small pool of
// threads (kDecodeThreads): a level's music takes about 100 ms, which on the main thread
// would hold a frame up that long (and the clips on screen with it). A clip that cannot be
// decoded is logged once and stays silent.

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "backends/desktop/audio/audio_mixer.h"
#include "backends/desktop/audio/decode_pool.h"
#include "engine/result.h"

namespace engine::desktop {

class MediaInput;

// Decodes a whole audio file into interleaved stereo float at kMixRate (at most ten
// minutes of it), or says in one line why it cannot.
Result<std::shared_ptr<const Samples>> decode_sound_file(const std::string& path);
// The same from bytes in memory.
Result<std::shared_ptr<const Samples>> decode_sound_bytes(std::span<const std::uint8_t> bytes);
Result<std::shared_ptr<const Samples>> decode_sound(std::unique_ptr<MediaInput> input);

class SoundClips {
 public:
  using LogLine = std::function<void(std::string_view)>;
  // A clip's samples once decoded; null when the file cannot be read.
  using Pending = std::shared_future<std::shared_ptr<const Samples>>;

  static constexpr int kDecodeThreads = 2;

  explicit SoundClips(LogLine log) : log_(std::move(log)), pool_(kDecodeThreads) {}
  ~SoundClips();  // waits for the decodes under way

  // The samples of the file at `path`: decoded already, under way, or started now.
  Pending get(const std::string& path);
  // Takes in the decodes that have finished and logs the files that could not be read;
  // call once a frame on the main thread.
  void collect();
  // Waits for the decodes under way, then collects them.
  void finish();

 private:
  struct Decoded {
    std::shared_ptr<const Samples> samples;
    std::string error;
  };
  struct Decoding {
    std::future<Decoded> result;
    std::promise<std::shared_ptr<const Samples>> samples;
    Pending pending;
  };

  LogLine log_;
  std::map<std::string, std::weak_ptr<const Samples>, std::less<>> cache_;
  std::map<std::string, Decoding, std::less<>> decoding_;
  std::map<std::string, bool, std::less<>> failed_;
  DecodePool pool_;  // last: its threads end before the rest goes
};

// True once `pending` has its samples (or knows there are none).
inline bool ready(const SoundClips::Pending& pending) {
  return pending.valid() && pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace engine::desktop
