#pragma once

// Command-line pieces the commands share (CLI11).

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// The longest side a screen or window may have, as the script's `screen` command takes it:
// past it a renderer cannot make the screen's picture.
inline constexpr int kMostSidePixels = 16384;

// "WIDTHxHEIGHT" in whole pixels, both from 1 to kMostSidePixels.
std::optional<std::pair<int, int>> parse_size(std::string_view text);

// A validator for `parse_size`, naming the option's example in its message.
CLI::Validator size_validator(const std::string& example);

// Parses `args` (the words after the command); returns the exit status to end with when
// the command should not run (help asked for: 0 after printing it; a usage error: 2 after
// saying what is wrong), or nothing to go on.
std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args,
                         std::string_view command);

}  // namespace cli
