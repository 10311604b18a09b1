#pragma once

// Reading a text a line at a time, for the script and content-manifest parsers.

#include <string_view>

namespace sim {

// Removes the first line (without its "\n") from `text` and returns it.
inline std::string_view take_line(std::string_view& text) {
  std::size_t nl = text.find('\n');
  std::string_view line = text.substr(0, nl);
  text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
  return line;
}

}  // namespace sim
