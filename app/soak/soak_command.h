#pragma once

// `glimmerfen soak --seeds A..B [--levels N]`: random play on the real "Game" scene, one
// run per seed, each checked for screens without a way on. A failing seed prints its
// script, which `glimmerfen sim --seed N` replays exactly, and the end of its trace.
//
// Exit status: 0 when no seed met a dead end, 1 when one did, 2 for bad arguments.

#include <span>
#include <string_view>

namespace soak {

// `args` are the words after "soak".
int run_soak_command(std::span<const std::string_view> args);

}  // namespace soak
