/*
 * Plays the option click sound, or nothing while SoundManager has no instance.
 */
#include "game/screens/btnclicksound.h"

#include "game/screens/sound_manager.h"

namespace game {

void btnclicksound::on_pointer_click() {
  if (SoundManager::instance) SoundManager::instance->playoptionbtnclick();
}

}  // namespace game
