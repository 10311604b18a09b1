#pragma once

// An audio source: plays one clip, from the start each time.
//
// Contract:
//   play()   restarts the clip from its beginning. It does nothing without a clip, or when
//            the source is disabled or its object inactive. Every start is reported to the
//            observers (muted starts too: muting is a mix setting, not a playback state).
//   stop()   ends playback; time() goes back to 0.
//   A non-looping source stops by itself once its clip's length has played; a looping one
//   wraps. Time moves in the media phase. Disabling the source stops it.
// Sound output is the window build's business: it mixes the playing sources it finds in
// the media system, using `mute`, `volume` and `play_serial` to tell restarts apart.

#include <cstdint>
#include <memory>

#include "engine/component.h"
#include "engine/media/assets.h"

namespace engine {

class AudioSource final : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  bool mute = false;
  float volume = 1;  // 0..1; the mixer clamps
  bool loop = false;

  void play();
  void stop();
  bool is_playing() const { return playing_; }
  // Seconds into the clip; 0 when not playing.
  double time() const { return position_; }
  // Changes with every start, so an output mixer can tell a restart from a continuation.
  std::uint64_t play_serial() const { return play_serial_; }

  // The media phase: moves playback to `now`. Called by MediaSystem.
  void advance(double now);

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  bool playing_ = false;
  double position_ = 0;
  double last_now_ = 0;
  std::uint64_t play_serial_ = 0;
};

}  // namespace engine
