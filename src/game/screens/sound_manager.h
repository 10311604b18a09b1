#pragma once

// The one holder of the interface sounds and the home music, for the whole process.
//
// Callers never test the sound settings: the holder plays the effects only while
// `Datamanager::isSoundFx` is on and the home music only while `Datamanager::isMusicOn`
// is on. Each sound has its own source, so different sounds overlap; playing one restarts
// it.

#include "engine/component.h"
#include "engine/media/audio_source.h"
#include "engine/object.h"

namespace game {

class SoundManager final : public engine::Component {
 public:
  // The first holder created in the process; later ones remove themselves.
  inline static engine::Ref<SoundManager> instance;

  engine::Ref<engine::AudioSource> gameover;
  engine::Ref<engine::AudioSource> optionbtn;
  engine::Ref<engine::AudioSource> rightclick;
  engine::Ref<engine::AudioSource> lelselector;  // home music
  engine::Ref<engine::AudioSource> levelsucess01;
  engine::Ref<engine::AudioSource> levelsucess02;

  // Home music: starts only with music on; stops whatever the setting.
  void startAud_Home();
  void stopAud_Home();
  // Sound effects, silent with sound effects off.
  void playgameover();
  void playoptionbtnclick();
  void playrightbtnclick();
  void Levelsucces();
  // Plays whatever the sound-effects setting: screens trigger it from their presentation.
  void playlevelsucess02();

  // Forgets the holder, as a new process would (simulator restarts, tests).
  static void reset_instance() { instance.reset(); }

 protected:
  void awake() override;
};

}  // namespace game
