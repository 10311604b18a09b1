// A fixture for the layer check: the headless backend on the engine and the shared folder.

#include "backends/common/synthetic_packs.h"     // allowed
#include "backends/headless/headless_network.h"  // allowed
#include "engine/engine.h"                       // allowed
