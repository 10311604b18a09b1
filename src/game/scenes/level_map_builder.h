#pragma once

// The level map on a canvas of its own, above the playing screen: a vertically scrolling
// map with 20 level buttons, the bridges, waiting points and places of the levels, the
// character, locks and stars, a bar with the share and settings buttons, the
// self-promotion popup, the locked-level popup and the blocker. Hidden until the game
// manager opens it.

#include "engine/engine.h"

namespace game {

class gamemanager;

// Returns the map's root object, which carries the `levelselector` component. Reads the
// game manager's `videocanvas` and `maincanvas`, which must be built first.
engine::GameObject& build_level_map(engine::Engine& engine, gamemanager& gm);

}  // namespace game
