#pragma once

#include <span>
#include <string_view>

namespace content_commands {

// `glimmerfen timeline LEVEL PART [--content DIR | --packs DIR|URL] [--tap-after S]`;
// `args` are the words after "timeline". Exit status 0 with the schedule printed, 1 when
// the part could not be played to its choices, 2 on bad options.
int run_timeline(std::span<const std::string_view> args);

}  // namespace content_commands
