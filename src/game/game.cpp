/*
 * Ties scene names to their builder functions and resets state kept class-wide.
 */
#include "game/game.h"

#include "game/scenes/boot_scene.h"
#include "game/scenes/game_scene.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"

namespace game {

void register_scenes(engine::Engine& engine, const SceneMedia& media) {
  engine.scenes().register_scene(std::string(kBootScene), build_boot_scene);
  // Captured by copy, since the builder can run after the caller's `media` is gone.
  engine.scenes().register_scene(std::string(kGameScene),
                                 [media](engine::Engine& e) { build_game_scene(e, media); });
}

void reset_process_state() {
  Datamanager::reset();
  SoundManager::reset_instance();
}

}  // namespace game
