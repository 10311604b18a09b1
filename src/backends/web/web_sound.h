#pragma once

// Web sound: the engine's audio sources through Web Audio, called once a frame after the
// engine's step. A source's clip is fetched and decoded when the source is first seen with
// it; a start (a new play serial) plays it from the beginning, a stop or a disabled source
// silences it, and mute and volume follow the source. A source played before its clip is
// decoded starts once it is. The clips' own sound is the <video> elements' (web_video.h).

#include <map>
#include <memory>

#include "engine/media/assets.h"
#include "engine/object.h"

namespace engine {
class AudioSource;
class MediaSystem;
}  // namespace engine

namespace engine::web {

class WebSound {
 public:
  ~WebSound();
  void update(const MediaSystem& media);
  // Silences every voice (a process ending).
  void stop_all();

 private:
  struct Entry {
    Ref<AudioSource> source;
    std::shared_ptr<AudioClip> clip;
    int voice = 0;
    std::uint64_t serial = 0;
    bool seen = false;
  };
  std::map<const AudioSource*, Entry> entries_;
};

}  // namespace engine::web
