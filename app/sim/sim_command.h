#pragma once

// `glimmerfen sim …` and the built-in demo: command-line options, inputs and outputs
// around the Simulator.
//
// Exit status: 0 when the script held, 1 when it did not (a line that failed or could not
// be read as a command), 2 when the run could not start (bad options, an unreadable
// script, content folder or data folder).

#include <iosfwd>
#include <span>
#include <string_view>

namespace sim {

// `args` are the words after "sim".
int run_sim_command(std::span<const std::string_view> args);

// Runs `script_text` with default options, the trace to `out`; returns the exit status.
int run_builtin_script(std::string_view script_text, std::string_view script_name,
                       std::ostream& out);

// The option summary printed by `glimmerfen sim --help`.
void print_sim_usage(std::ostream& out);

}  // namespace sim
