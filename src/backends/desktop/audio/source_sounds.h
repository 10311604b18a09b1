#pragma once

// Plays the engine's audio sources through the mixer (backends/common/source_voices.h).
// Called once a frame on the main thread, after the engine's step: a source's clip is
// decoded when the source is first seen with it (at load, not at play, off the main
// thread); a start plays a voice from the clip's beginning once it is decoded, a stop or a
// disabled source ramps its voice out.

#include <cstddef>
#include <memory>

#include "backends/common/source_voices.h"
#include "backends/desktop/audio/audio_mixer.h"
#include "backends/desktop/audio/sound_clips.h"

namespace engine {
class MediaSystem;
}  // namespace engine

namespace engine::desktop {

// The mixer's side of the sources' voices.
class MixerVoices {
 public:
  using Voice = AudioMixer::VoiceId;
  struct Prepared {
    SoundClips::Pending pending;             // the clip's samples while they are decoded
    std::shared_ptr<const Samples> samples;  // then the samples (none: it cannot be read)
  };

  MixerVoices(AudioMixer& mixer, SoundClips& clips) : mixer_(mixer), clips_(clips) {}

  Prepared prepare(const AudioClip& clip) { return {clips_.get(clip.source), nullptr}; }
  Voice play(Prepared& clip, float gain, bool loop);
  void set_gain(Voice voice, float gain) { mixer_.set_gain(voice, gain); }
  void stop(Voice voice) { mixer_.stop(voice); }

 private:
  AudioMixer& mixer_;
  SoundClips& clips_;
};

class SourceSounds {
 public:
  SourceSounds(AudioMixer& mixer, SoundClips& clips)
      : clips_(clips), output_(mixer, clips), voices_(output_) {}

  void update(const MediaSystem& media) {
    clips_.collect();
    voices_.update(media);
  }
  // How many sources have a voice in the mix now.
  std::size_t voices() const { return voices_.voices(); }

 private:
  SoundClips& clips_;
  MixerVoices output_;
  common::SourceVoices<MixerVoices> voices_;  // last: its voices stop before the output goes
};

}  // namespace engine::desktop
