#pragma once

// The part controller: plays one part of a level at a time from its clip slots.
//
// The slots are the first children of its object, in this order: walk0, idelvid, r0, w0,
// wrong2, wroung1loop, wroung2loop, then the second idle player idelvid02.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/media/assets.h"
#include "engine/media/audio_source.h"

namespace game {

class gamemanager;

class partctrl final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> levelsucces;
  engine::Ref<engine::GameObject> succes1;
  engine::Ref<engine::GameObject> succes2;
  engine::Ref<engine::GameObject> succes3;
  engine::Ref<engine::GameObject> gameover;
  engine::Ref<engine::GameObject> home;
  engine::Ref<engine::GameObject> s1;
  engine::Ref<engine::GameObject> s2;
  std::vector<engine::Ref<engine::GameObject>> btnarray;
  std::vector<engine::Ref<engine::GameObject>> btnarray2;
  std::vector<std::shared_ptr<engine::Sprite>> level1imgs;
  std::shared_ptr<engine::AudioClip> level1bg;
  std::vector<std::shared_ptr<engine::VideoClip>> partvideos;
  engine::Ref<gamemanager> gm;
  engine::Ref<engine::AudioSource> audio;  // the level audio, on the controller's object

  std::int32_t levelno = 0;
  std::int32_t partno = 0;

  // Starts the current part (levelno, partno), set by the game manager beforehand.
  void Startlevel();
  // Cancels pending calls, forgets the loaded clips and hides both choice panels.
  void cleanvideoarray();
  // Hides the outcome slots: the right clip, the wrong clips and the wrong loops.
  void disableremainingvideos();

  // How many times Startlevel has run in this scene (for tools and tests).
  int start_count() const { return start_count_; }

 private:
  int start_count_ = 0;
};

}  // namespace game
