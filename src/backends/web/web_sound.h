#pragma once

// Web sound: the engine's audio sources through Web Audio (backends/common/source_voices.h),
// called once a frame after the engine's step. A source's clip is fetched and decoded by
// the page when the source is first seen with it; a start plays it from the beginning once
// it is decoded, a stop or a disabled source silences it. The clips' own sound is the
// <video> elements' (web_video.h).

#include <string>

#include "backends/common/source_voices.h"

namespace engine {
class MediaSystem;
}  // namespace engine

namespace engine::web {

// The page's side of the sources' voices (gf_sound_*).
class PageVoices {
 public:
  using Voice = int;
  struct Prepared {
    std::string url;
  };

  Prepared prepare(const AudioClip& clip);
  Voice play(Prepared& clip, float gain, bool loop);
  void set_gain(Voice voice, float gain);
  void stop(Voice voice);
};

class WebSound {
 public:
  void update(const MediaSystem& media) { voices_.update(media); }
  // Silences every voice (a process ending).
  void stop_all() { voices_.stop_all(); }

 private:
  PageVoices output_;
  common::SourceVoices<PageVoices> voices_{output_};
};

}  // namespace engine::web
