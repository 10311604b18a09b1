#pragma once

// A fixture for the layer check: what the backends share includes none of them.

#include "backends/common/timed_video.h"  // allowed
#include "backends/headless/headless_network.h"
#include "engine/engine.h"  // allowed
