#pragma once

// `glimmerfen conform IN OUT [--size WxH] [--fps N] [--jobs N]`: an author's clips and sounds
// rewritten into the game's profile in place of the sample's (docs/content.md). Exit status
// 0 when every file was written, 1 when some could not be, 2 on bad options.

#include <span>
#include <string_view>

namespace content_commands {

int run_conform(std::span<const std::string_view> args);

}  // namespace content_commands
