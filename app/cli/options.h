#pragma once

// Command-line pieces the commands share (CLI11).

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// "WIDTHxHEIGHT" in whole pixels, both at least 1.
std::optional<std::pair<int, int>> parse_size(std::string_view text);

// A validator for `parse_size`, naming the option's example in its message.
CLI::Validator size_validator(const std::string& example);

// Parses `args` (the words after the command); returns the exit status to end with when
// the command should not run (help asked for: 0 after printing it; a usage error: 2 after
// saying what is wrong), or nothing to go on.
std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args,
                         std::string_view command);

}  // namespace cli
