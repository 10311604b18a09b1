#pragma once

#include <span>
#include <string_view>

namespace content_commands {

// `glimmerfen make-content DIR [--size WxH] [--fps N] [--jobs N] [--force] [--only NAME…]`;
// `args` are the words after "make-content". Exit status 0 when every asset is there, 1
// when some could not be made, 2 on bad options.
int run_make_content(std::span<const std::string_view> args);

}  // namespace content_commands
