/*
 * Passes voice calls on to the page's gf_sound functions: the clip's source serves as the URL, and
 * the number play returns identifies the voice for set_gain and stop.
 */
#include "backends/web/web_sound.h"

#include "backends/web/browser.h"

namespace engine::web {

PageVoices::Prepared PageVoices::prepare(const AudioClip& clip) {
  gf_sound_load(clip.source.c_str());
  return {clip.source};
}

PageVoices::Voice PageVoices::play(Prepared& clip, float gain, bool loop) {
  return gf_sound_play(clip.url.c_str(), loop ? 1 : 0, gain);
}

void PageVoices::set_gain(Voice voice, float gain) {
  gf_sound_gain(voice, gain);
}

void PageVoices::stop(Voice voice) {
  gf_sound_stop(voice);
}

}  // namespace engine::web
