#pragma once

#include <span>
#include <string_view>

namespace content_commands {

// `glimmerfen check-content DIR|URL [--jobs N] [--decode-all]`; `args` are the words after
// "check-content". Exit status 0 when nothing would break a level, 1 when something
// would, 2 when the content cannot be read at all or the options are wrong.
int run_check_content(std::span<const std::string_view> args);

}  // namespace content_commands
