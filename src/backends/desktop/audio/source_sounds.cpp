/*
 * Brings the mixer's voices in line with the audio sources once per update. Each source has an
 * entry that remembers its clip, the pending or decoded samples, its voice and the play serial
 * that voice was started for. Voice 0 means none, which works because the mixer's ids start at 1.
 */
#include "backends/desktop/audio/source_sounds.h"

#include <algorithm>

#include "engine/media/audio_source.h"
#include "engine/media/media_system.h"

namespace engine::desktop {

SourceSounds::~SourceSounds() {
  for (auto& [key, entry] : entries_)
    if (entry.voice) mixer_.stop(entry.voice);
}

void SourceSounds::update(const MediaSystem& media) {
  // Runs first, so a decode that has just finished can be heard in this same update.
  clips_.collect();
  for (auto& [key, entry] : entries_) entry.seen = false;
  for (AudioSource* source : media.audio_sources()) {
    Entry& entry = entries_[source];
    if (!entry.source) entry.source = Ref<AudioSource>(*source);
    entry.seen = true;
    if (entry.clip != source->clip) {
      entry.clip = source->clip;
      entry.samples = nullptr;
      entry.pending = entry.clip && !entry.clip->source.empty() ? clips_.get(entry.clip->source)
                                                                : SoundClips::Pending();
    }
    if (!entry.samples && ready(entry.pending)) {
      entry.samples = entry.pending.get();
      entry.pending = {};
    }
    const float gain = source->mute ? 0.0f : std::clamp(source->volume, 0.0f, 1.0f);
    // A source that plays before its samples are ready stays silent, and its voice starts from the
    // clip's beginning in the update that gets them.
    if (!source->is_playing() || !entry.samples) {
      if (entry.voice) mixer_.stop(entry.voice);
      entry.voice = 0;
      continue;
    }
    // A changed serial means the source was played again, so the old voice fades out while a new
    // one starts from the beginning.
    if (entry.voice == 0 || entry.serial != source->play_serial()) {
      if (entry.voice) mixer_.stop(entry.voice);
      entry.voice = mixer_.play(entry.samples, gain, source->loop);
      entry.serial = source->play_serial();
    } else {
      mixer_.set_gain(entry.voice, gain);
    }
  }
  // A source that was disabled or destroyed since the last frame goes quiet.
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Entries not marked in this pass belong to sources the media system no longer lists.
    if (it->second.seen && it->second.source) {
      ++it;
      continue;
    }
    if (it->second.voice) mixer_.stop(it->second.voice);
    it = entries_.erase(it);
  }
}

std::size_t SourceSounds::voices() const {
  return static_cast<std::size_t>(std::count_if(
      entries_.begin(), entries_.end(), [](const auto& entry) { return entry.second.voice; }));
}

}  // namespace engine::desktop
