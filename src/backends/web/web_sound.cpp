#include "backends/web/web_sound.h"

#include <algorithm>

#include "backends/web/browser.h"
#include "engine/media/audio_source.h"
#include "engine/media/media_system.h"

namespace engine::web {

WebSound::~WebSound() {
  stop_all();
}

void WebSound::stop_all() {
  for (auto& [key, entry] : entries_)
    if (entry.voice) gf_sound_stop(entry.voice);
  entries_.clear();
}

void WebSound::update(const MediaSystem& media) {
  for (auto& [key, entry] : entries_) entry.seen = false;
  for (AudioSource* source : media.audio_sources()) {
    Entry& entry = entries_[source];
    if (!entry.source) entry.source = Ref<AudioSource>(*source);
    entry.seen = true;
    if (entry.clip != source->clip) {
      entry.clip = source->clip;
      if (entry.clip && !entry.clip->source.empty()) gf_sound_load(entry.clip->source.c_str());
    }
    const bool has_file = entry.clip && !entry.clip->source.empty();
    const double gain = source->mute ? 0.0 : std::clamp(source->volume, 0.0f, 1.0f);
    if (!source->is_playing() || !has_file) {
      if (entry.voice) gf_sound_stop(entry.voice);
      entry.voice = 0;
      continue;
    }
    if (entry.voice == 0 || entry.serial != source->play_serial()) {
      if (entry.voice) gf_sound_stop(entry.voice);
      entry.voice = gf_sound_play(entry.clip->source.c_str(), source->loop ? 1 : 0, gain);
      // Not decoded yet: tried again next frame, with the same serial.
      if (entry.voice) entry.serial = source->play_serial();
    } else {
      gf_sound_gain(entry.voice, gain);
    }
  }
  // A source that was disabled or destroyed since the last frame goes quiet.
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.seen && it->second.source) {
      ++it;
      continue;
    }
    if (it->second.voice) gf_sound_stop(it->second.voice);
    it = entries_.erase(it);
  }
}

}  // namespace engine::web
