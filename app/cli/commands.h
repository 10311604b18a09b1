#pragma once

// The commands of `glimmerfen`, for its help and for the messages of both executables.

#include <ostream>

namespace cli {

void print_commands(std::ostream& out);

}  // namespace cli
