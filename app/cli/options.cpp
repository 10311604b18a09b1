/*
 * Turns command-line words into checked values. Size text is checked by one function, which the
 * CLI11 validator wraps with a message, and a whole command line is parsed into an exit status or
 * nothing.
 */
#include "cli/options.h"

#include <charconv>
#include <iostream>

namespace cli {

std::optional<std::pair<int, int>> parse_size(std::string_view text) {
  auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  // The whole part has to be one number: from_chars takes no leading space or plus sign, and
  // stopping early counts as failure. "640x480x2" splits at its first x, and "480x2" is then
  // refused.
  auto number = [](std::string_view part) -> std::optional<int> {
    int value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 1 ||
        value > kMostSidePixels)
      return std::nullopt;
    return value;
  };
  auto w = number(text.substr(0, x));
  auto h = number(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::make_pair(*w, *h);
}

CLI::Validator size_validator(const std::string& example) {
  return CLI::Validator(
      [example](std::string& value) -> std::string {
        // To CLI11 an empty string means the value is valid; other text is the error to show.
        if (parse_size(value)) return {};
        return "needs WIDTHxHEIGHT in pixels, 1 to " + std::to_string(kMostSidePixels) +
               " each (such as " + example + "), not '" + value + "'";
      },
      "");
}

std::optional<int> parse(CLI::App& app, const std::vector<std::string>& args,
                         std::string_view command) {
  // CLI11 takes the words last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a ParseError, so it has to be caught first, or asking for help would
    // end with 2.
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::cerr << "glimmerfen " << command << ": " << error.what() << "\n"
              << "(glimmerfen " << command << " --help for every option)\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace cli
