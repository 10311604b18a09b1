// A fixture for the layer check: the game may use the engine but no backend.

#include "backends/desktop/sqlite_preferences.h"
#include "engine/engine.h"  // allowed
#include "game/game.h"      // allowed
