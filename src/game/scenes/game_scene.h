#pragma once

#include "engine/engine.h"
#include "game/content/scene_media.h"

namespace game {

// The "Game" scene: the game manager, the clip canvas with the part controller's slots,
// the intro and the tail end, the main canvas with the playing screen and its popups,
// and the sound holder.
void build_game_scene(engine::Engine& engine, const SceneMedia& media);

}  // namespace game
