#pragma once

// The content commands parse their words with CLI11; it wants argv-style arguments.

#include <CLI/CLI.hpp>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace content_commands {

// Parses `args` (the words after the command's name) into `app`; on --help or an error,
// prints CLI11's message and returns the exit status to leave with.
inline std::optional<int> parse(CLI::App& app, std::span<const std::string_view> args) {
  std::vector<std::string> words(args.rbegin(), args.rend());  // CLI11 takes them reversed
  try {
    app.parse(words);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : 2;
  }
  return std::nullopt;
}

// The most workers a content command takes (--jobs): beyond it the machine runs out of threads
// before the work is shared any finer.
inline constexpr int kMaxJobs = 256;

// A number of seconds that is a number: CLI11's ranges let NaN through.
inline const CLI::Validator kFinite(
    [](std::string& text) {
      try {
        return std::isfinite(std::stod(text)) ? std::string()
                                              : "expected a finite number of seconds";
      } catch (const std::exception&) {
        return std::string("expected a number of seconds");
      }
    },
    "FINITE");

// "540x960" into width and height.
inline bool parse_size(const std::string& text, int& width, int& height) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  try {
    std::size_t a = 0, b = 0;
    width = std::stoi(text.substr(0, x), &a);
    height = std::stoi(text.substr(x + 1), &b);
    return a == x && b == text.size() - x - 1 && width > 0 && height > 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace content_commands
