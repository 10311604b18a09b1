#pragma once

// The engine's audio sources as a backend's voices, called once a frame after the engine's
// step. A source's clip is prepared (decoded, fetched) when the source is first seen with
// it; a start (a new play serial) plays it from its beginning, a stop, a disabled or
// destroyed source or another clip silences its voice, and mute and volume follow the
// source. A source played before its clip is ready starts once it is.
//
// `Output` is the backend's side:
//   using Voice = <integral, 0 for none>;
//   struct Prepared;                               // what a source holds of its clip
//   Prepared prepare(const AudioClip& clip);       // a clip with a file, first seen
//   Voice play(Prepared&, float gain, bool loop);  // from the start; 0 while not ready
//   void set_gain(Voice, float gain);
//   void stop(Voice);

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "engine/media/assets.h"
#include "engine/media/audio_source.h"
#include "engine/media/media_system.h"
#include "engine/object.h"

namespace engine::common {

template <typename Output>
class SourceVoices {
 public:
  using Voice = typename Output::Voice;

  explicit SourceVoices(Output& output) : output_(output) {}
  ~SourceVoices() { stop_all(); }
  SourceVoices(const SourceVoices&) = delete;
  SourceVoices& operator=(const SourceVoices&) = delete;

  void update(const MediaSystem& media) {
    for (auto& [key, entry] : entries_) entry.seen = false;
    for (AudioSource* source : media.audio_sources()) follow(*source);
    // A source that was disabled or destroyed since the last frame goes quiet.
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.seen && it->second.source) {
        ++it;
        continue;
      }
      silence(it->second);
      it = entries_.erase(it);
    }
  }

  // Silences every voice and forgets the sources (a process ending).
  void stop_all() {
    for (auto& [key, entry] : entries_) silence(entry);
    entries_.clear();
  }

  // How many sources have a voice now.
  std::size_t voices() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const auto& entry) { return entry.second.voice; }));
  }

 private:
  struct Entry {
    Ref<AudioSource> source;
    std::shared_ptr<AudioClip> clip;
    std::optional<typename Output::Prepared> prepared;  // none: no clip, or one without a file
    Voice voice{};
    std::uint64_t serial = 0;
    bool seen = false;
  };

  void follow(AudioSource& source) {
    Entry& entry = entries_[&source];
    if (!entry.source) entry.source = Ref<AudioSource>(source);
    entry.seen = true;
    if (entry.clip != source.clip) {
      silence(entry);
      entry.clip = source.clip;
      entry.prepared.reset();
      if (entry.clip && !entry.clip->source.empty()) entry.prepared = output_.prepare(*entry.clip);
    }
    if (!source.is_playing() || !entry.prepared) {
      silence(entry);
      return;
    }
    const float gain = source.mute ? 0.0f : std::clamp(source.volume, 0.0f, 1.0f);
    if (entry.voice && entry.serial == source.play_serial()) {
      output_.set_gain(entry.voice, gain);
      return;
    }
    silence(entry);
    entry.voice = output_.play(*entry.prepared, gain, source.loop);
    // Not ready yet: tried again next frame, with the same serial.
    if (entry.voice) entry.serial = source.play_serial();
  }

  void silence(Entry& entry) {
    if (entry.voice) output_.stop(entry.voice);
    entry.voice = Voice{};
  }

  Output& output_;
  std::map<const AudioSource*, Entry> entries_;
};

}  // namespace engine::common
