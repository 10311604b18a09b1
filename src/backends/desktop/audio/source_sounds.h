#pragma once

// Plays the engine's audio sources through the mixer. Called once a frame on the main
// thread, after the engine's step: a source's clip is decoded when the source is first
// seen with it (at load, not at play, on a thread of its own; a source played before its
// clip is decoded starts once it is); a start (a new play serial) starts a voice from the
// clip's beginning, a stop or a disabled source ramps its voice out, and mute and volume
// follow the source.

#include <map>
#include <memory>

#include "backends/desktop/audio/audio_mixer.h"
#include "backends/desktop/audio/sound_clips.h"
#include "engine/media/assets.h"
#include "engine/object.h"

namespace engine {
class AudioSource;
class MediaSystem;
}  // namespace engine

namespace engine::desktop {

class SourceSounds {
 public:
  SourceSounds(AudioMixer& mixer, SoundClips& clips) : mixer_(mixer), clips_(clips) {}
  ~SourceSounds();

  void update(const MediaSystem& media);
  // How many sources have a voice in the mix now.
  std::size_t voices() const;

 private:
  struct Entry {
    Ref<AudioSource> source;
    std::shared_ptr<AudioClip> clip;
    SoundClips::Pending pending;             // the clip's samples while they are decoded
    std::shared_ptr<const Samples> samples;  // then the samples
    AudioMixer::VoiceId voice = 0;
    std::uint64_t serial = 0;
    bool seen = false;
  };

  AudioMixer& mixer_;
  SoundClips& clips_;
  std::map<const AudioSource*, Entry> entries_;
};

}  // namespace engine::desktop
