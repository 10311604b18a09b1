#pragma once

// What the executable needs from the game: its scenes and a way to start a new process.

#include <string_view>

#include "engine/engine.h"
#include "game/content/scene_media.h"

namespace game {

inline constexpr std::string_view kBootScene = "Boot";
inline constexpr std::string_view kGameScene = "Game";

// Registers the boot scene and the "Game" scene; the app then loads kBootScene.
void register_scenes(engine::Engine& engine, const SceneMedia& media);

// Puts every class-wide member of the game back to its default, as a new process sees it.
void reset_process_state();

}  // namespace game
