#pragma once

// The headless preference store is the engine's in-memory one (typed values, no
// persistence).

#include "engine/platform/memory_preferences.h"

namespace engine::headless {

using engine::MemoryPreferences;

}  // namespace engine::headless
