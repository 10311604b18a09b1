#pragma once

// A fixture for the layer check: each include not marked allowed breaks the rule.

#include <backends/headless/headless_platform.h>

#include "../game/state/datamanager.h"
#include "engine/engine.h"  // allowed
#include "game/flow/gamemanager.h"
