/*
 * Plays each sound through one helper that checks the caller's setting and skips an unset source.
 * awake() decides which holder stays as the shared instance.
 */
#include "game/screens/sound_manager.h"

#include "engine/engine.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

void play(const engine::Ref<engine::AudioSource>& source, bool allowed) {
  if (allowed && source) source->play();
}

}  // namespace

void SoundManager::awake() {
  // A scene loaded again brings its own holder; the first one keeps playing.
  if (instance && instance.get() != this) {
    // Returns before the lines below, so the duplicate neither replaces the instance nor outlives
    // its scene.
    destroy();
    return;
  }
  instance = engine::Ref<SoundManager>(this);
  // Keeps the holder's object, and so its music, across scene loads.
  engine().dont_destroy_on_load(game_object());
}

void SoundManager::startAud_Home() {
  play(lelselector, Datamanager::isMusicOn);
}

void SoundManager::stopAud_Home() {
  // No setting is tested, so music can be stopped after isMusicOn has gone off.
  if (lelselector) lelselector->stop();
}

void SoundManager::playgameover() {
  play(gameover, Datamanager::isSoundFx);
}
void SoundManager::playoptionbtnclick() {
  play(optionbtn, Datamanager::isSoundFx);
}
void SoundManager::playrightbtnclick() {
  play(rightclick, Datamanager::isSoundFx);
}
void SoundManager::Levelsucces() {
  play(levelsucess01, Datamanager::isSoundFx);
}
void SoundManager::playlevelsucess02() {
  play(levelsucess02, true);
}

}  // namespace game
