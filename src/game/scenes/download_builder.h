#pragma once

#include "engine/engine.h"
#include "game/flow/gamemanager.h"

namespace game {

// The background downloader's object, and the progress display on the game manager's
// downloading popup (which must be built already): a bar below the popup's message.
void build_downloads(engine::Engine& engine, gamemanager& gm);

}  // namespace game
