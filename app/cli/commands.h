#pragma once

// The commands of `glimmerfen`, for its help and for the messages of both executables.

#include <functional>
#include <ostream>
#include <string_view>

namespace cli {

void print_commands(std::ostream& out);

// Exit status of a command that could not run (bad options, unreadable input, or a
// failure it gave up on).
inline constexpr int kCannotRun = 2;

// Runs a whole command: the one place an exception may end up. One that escapes it is
// said in one line ("glimmerfen sim: stopped: WHY") and the status is kCannotRun. A write
// past the process's file size limit fails (EFBIG) rather than ending the process.
int run_command(std::string_view program, std::string_view command,
                const std::function<int()>& run);

}  // namespace cli
