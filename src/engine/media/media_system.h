#pragma once

// The media system: advances every enabled video player and audio source once a frame.
//
// Players and sources register while enabled (their on_enable / on_disable do it). The
// media phase walks a snapshot of each list in registration order: what registers during
// the phase waits for the next frame, what unregisters (or is destroyed) mid-phase is
// skipped. Video players go first, so a sound started by a loop-point handler is in step
// with the clip.
//
// Every player that has woken is also known to the media system, enabled or not, until it
// is destroyed: at the start of the media phase each known player that is not playing
// opens (prerolls) a stream for a source assigned since the last frame, and closes the
// stream of a source taken away, so the clip's first picture is decoded before `play`.

#include <vector>

#include "engine/object.h"

namespace engine {

class Engine;
class VideoPlayer;
class AudioSource;

class MediaSystem {
 public:
  explicit MediaSystem(Engine& engine) : engine_(engine) {}

  // Moves frame indexes and sound positions to `now` and fires loop-point notifications
  // (the engine's media phase).
  void advance(double now, double delta);

  void add(VideoPlayer& player);
  void remove(VideoPlayer& player);
  void attach(VideoPlayer& player);  // from its awake to its destruction
  void detach(VideoPlayer& player);
  void add(AudioSource& source);
  void remove(AudioSource& source);

  // The enabled players and sources, in registration order (for renderers and mixers).
  std::vector<VideoPlayer*> video_players() const;
  std::vector<AudioSource*> audio_sources() const;

 private:
  // A registration list that tolerates changes while it is being walked. Its members are
  // used only in media_system.cpp, where the item types are complete.
  template <typename T>
  class Roster {
   public:
    void add(T& item) { items_.emplace_back(item); }
    void remove(T& item) {
      for (auto& ref : items_)
        if (ref.get() == &item) ref.reset();
      if (walking_ == 0) compact();
    }
    template <typename F>
    void walk(F&& visit) {
      ++walking_;
      const std::size_t count = items_.size();  // newcomers wait for the next walk
      for (std::size_t i = 0; i < count; ++i) {
        if (T* item = items_[i].get()) visit(*item);
      }
      if (--walking_ == 0) compact();
    }
    std::vector<T*> live() const {
      std::vector<T*> out;
      for (const auto& ref : items_)
        if (T* item = ref.get()) out.push_back(item);
      return out;
    }

   private:
    void compact() {
      std::erase_if(items_, [](const Ref<T>& ref) { return !ref; });
    }
    std::vector<Ref<T>> items_;
    int walking_ = 0;
  };

  [[maybe_unused]] Engine& engine_;
  Roster<VideoPlayer> players_;
  Roster<VideoPlayer> known_players_;
  Roster<AudioSource> sources_;
};

}  // namespace engine
