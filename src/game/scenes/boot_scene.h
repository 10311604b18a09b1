#pragma once

#include "engine/engine.h"

namespace game {

// The boot scene: a loading bar, a spinner and the loader that opens "Game".
void build_boot_scene(engine::Engine& engine);

}  // namespace game
