#pragma once

// Audio clips decoded whole at load (FFmpeg and libswresample) into the mixer's format,
// kept while anyone plays them. A clip that cannot be decoded is logged once and stays
// silent.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "backends/desktop/audio/audio_mixer.h"

namespace engine::desktop {

// Decodes a whole audio file into interleaved stereo float at kMixRate; null and `error`
// set when it cannot.
std::shared_ptr<const Samples> decode_sound_file(const std::string& path, std::string& error);

class SoundClips {
 public:
  using LogLine = std::function<void(std::string_view)>;
  explicit SoundClips(LogLine log) : log_(std::move(log)) {}

  // The samples of the file at `path`, decoded on first use; null when it cannot be read.
  std::shared_ptr<const Samples> get(const std::string& path);

 private:
  LogLine log_;
  std::map<std::string, std::weak_ptr<const Samples>, std::less<>> cache_;
  std::map<std::string, bool, std::less<>> failed_;
};

}  // namespace engine::desktop
