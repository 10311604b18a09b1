/*
 * Makes control characters visible in one pass over the bytes, also escaping backslashes and, on
 * request, double quotes; other bytes, printable UTF-8 sequences included, are copied unchanged.
 */
#include "engine/text_escape.h"

namespace engine {

namespace {

// Writes exactly two digits, so value must be below 256.
void append_hex(std::string& out, const char* prefix, unsigned value) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  out += kDigits[(value >> 4) & 0xf];
  out += kDigits[value & 0xf];
}

}  // namespace

std::string escape_text(std::string_view text, Quotes quotes) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '"' && quotes == Quotes::Escaped) {
      out += "\\\"";
    } else if (c < 0x20 || c == 0x7f) {
      append_hex(out, "\\x", c);
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      append_hex(out, "\\u00", static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace engine
