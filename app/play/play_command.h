#pragma once

// `glimmerfen play …`: the game in a window, on the desktop platform, played by hand or
// driven by a simulator script.
//
// Exit status as for `sim`: 0 when the script held (or the window was closed in a game
// played by hand), 1 when it did not, 2 when the run could not start (bad options, no
// display, an unreadable script).

#include <span>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace play {

// `args` are the words after "play".
int run_play_command(std::span<const std::string_view> args);

// Whether a window can be opened here; the error says why not.
engine::Result<void> display_available();

}  // namespace play
