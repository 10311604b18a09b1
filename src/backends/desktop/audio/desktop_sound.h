#pragma once

// The window build's sound: one mixer, one device, the decoded clips and the audio sources'
// voices. The video backend feeds its players' track 0 into the same mixer (`mixer()`).
// Call `update` once a frame after the engine's step.

#include <memory>

#include "backends/desktop/audio/audio_mixer.h"
#include "backends/desktop/audio/sound_clips.h"
#include "backends/desktop/audio/sound_output.h"
#include "backends/desktop/audio/source_sounds.h"

namespace engine::desktop {

class DesktopSound {
 public:
  explicit DesktopSound(const SoundOutput::LogLine& log, int buffer_frames = 1024)
      : clips_(log), output_(mixer_, log, buffer_frames), sources_(mixer_, clips_) {}

  AudioMixer& mixer() { return mixer_; }
  bool has_device() const { return output_.running(); }
  void update(const MediaSystem& media) { sources_.update(media); }
  const SourceSounds& sources() const { return sources_; }

 private:
  AudioMixer mixer_;
  SoundClips clips_;
  SoundOutput output_;
  SourceSounds sources_;
};

}  // namespace engine::desktop
