#pragma once

// `glimmerfen sim …` and the built-in demo: command-line options, inputs and outputs
// around the Simulator.
//
// Exit status: 0 when the script held, 1 when it did not (a line that failed or could not
// be read as a command), 2 when the run could not start (bad options, an unreadable
// script, content folder or data folder).

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/result.h"
#include "sim/script.h"
#include "sim/simulator.h"

namespace sim {

// `args` are the words after "sim".
int run_sim_command(std::span<const std::string_view> args);

// Runs `script_text` with default options, the trace to `out`; returns the exit status.
int run_builtin_script(std::string_view script_text, std::string_view script_name,
                       std::ostream& out);

// Runs a parsed script and reports its outcome on stderr (a `# expect: fail` script
// holds when it fails); the exit status (2 for a time out of bounds). `started` sees the simulator
// before it runs.
int run_script(const ParseResult& parsed, std::string_view script_name, SimOptions options,
               Content content, engine::PreferenceStore& store, std::ostream& trace_out,
               const std::function<void(Simulator&)>& started = {});

// Reads a script from a file, or standard input for "-"; an error when it cannot be read.
engine::Result<std::string> read_script(const std::string& name);

}  // namespace sim
