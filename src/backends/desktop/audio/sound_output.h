#pragma once

// The sound device: one SDL2 audio device at 48 kHz stereo fed by the mixer. A machine
// without a device (or SDL's "dummy" driver) plays silent and says so once on the log.

#include <functional>
#include <string>
#include <string_view>

#include "backends/desktop/audio/audio_mixer.h"

namespace engine::desktop {

class SoundOutput {
 public:
  using LogLine = std::function<void(std::string_view)>;

  // Opens the device and starts it. `buffer_frames` is the device's buffer (a power of 2).
  SoundOutput(AudioMixer& mixer, const LogLine& log, int buffer_frames = 1024);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  bool running() const { return device_ != 0; }
  const std::string& driver() const { return driver_; }

 private:
  static void fill(void* self, unsigned char* stream, int bytes);

  AudioMixer& mixer_;
  unsigned device_ = 0;
  bool own_subsystem_ = false;
  std::string driver_;
};

}  // namespace engine::desktop
