/*
 * Rewrites a text byte by byte so that control characters become visible escapes.
 */
#include "game/screens/log_text.h"

#include <cstdio>

namespace game {

std::string escape_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [&out](const char* format, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Doubling the backslash keeps a typed "\n" (logged as "\\n") distinct from a real line feed
    // (logged as "\n").
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      hex("\\x%02x", c);
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080 … U+009F, the C1 controls (NEL among them ends a line in some viewers).
      hex("\\u%04x", static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace game
