// A fixture for the layer check: a backend may use the engine and the shared folder, but
// no other backend, however the path is written.

#include "../headless/headless_platform.h"
#include "backends/common/linear_tweener.h"  // allowed
#include "backends/desktop/window/window.h"  // allowed
#include "backends/web/web_platform.h"
#include "engine/engine.h"  // allowed
