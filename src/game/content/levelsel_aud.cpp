/*
 * Passes the scene's music switches to the shared sound manager; without an instance both do
 * nothing.
 */
#include "game/content/levelsel_aud.h"

#include "game/screens/sound_manager.h"

namespace game {

void levelselAud::AudOn() {
  if (SoundManager::instance) SoundManager::instance->startAud_Home();
}

void levelselAud::AudOff() {
  if (SoundManager::instance) SoundManager::instance->stopAud_Home();
}

}  // namespace game
