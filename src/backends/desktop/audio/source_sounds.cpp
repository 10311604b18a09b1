/*
 * Starts a clip's voice without blocking: until its decode is ready, or if it failed, play returns
 * 0.
 */
#include "backends/desktop/audio/source_sounds.h"

namespace engine::desktop {

MixerVoices::Voice MixerVoices::play(Prepared& clip, float gain, bool loop) {
  if (!clip.samples && ready(clip.pending)) {
    clip.samples = clip.pending.get();
    clip.pending = {};
  }
  return clip.samples ? mixer_.play(clip.samples, gain, loop) : 0;
}

}  // namespace engine::desktop
