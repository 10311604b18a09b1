#pragma once

// The platform's share sheet for a plain text, reached through the bridge to the
// platform's classes: an Android ACTION_SEND intent in a chooser, started on the current
// activity. A platform without the intent class (no share sheet) is skipped.

#include <string_view>

#include "engine/platform/bridge.h"

namespace game {

// Returns whether the share sheet was asked for (false: the platform has no share sheet).
bool open_share_sheet(engine::PlatformBridge& bridge, std::string_view text);

}  // namespace game
