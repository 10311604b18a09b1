#include "engine/media/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/media/media_system.h"

namespace engine {

void AudioSource::play() {
  if (!clip || !is_active_and_enabled()) return;
  playing_ = true;
  position_ = 0;
  last_now_ = engine().time();
  ++play_serial_;
  for (EngineObserver* observer : engine().observers()) observer->on_audio_play(*this);
}

void AudioSource::stop() {
  playing_ = false;
  position_ = 0;
}

void AudioSource::advance(double now) {
  const double delta = std::max(0.0, now - last_now_);
  last_now_ = now;
  if (!playing_) return;
  // The clip may have been swapped or dropped while playing; its current length rules.
  const double length = clip ? clip->length : 0;
  position_ += delta;
  if (position_ + kTimeEpsilon < length) return;
  if (loop && length > 0) {
    // Within the time epsilon of the end counts as the end, so never wrap to a negative time.
    position_ = std::max(0.0, position_ - length);
    if (position_ >= length) position_ = std::fmod(position_, length);
  } else if (loop) {
    position_ = 0;  // an empty looping clip plays on without moving
  } else {
    stop();
  }
}

void AudioSource::on_enable() {
  engine().media().add(*this);
}

void AudioSource::on_disable() {
  stop();
  engine().media().remove(*this);
}

}  // namespace engine
