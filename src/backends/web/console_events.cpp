/*
 * Writes each event as one console line, its texts quoted by `json_string` so that a line feed in
 * them cannot break it, then passes the unquoted values to `on_event` if set.
 */
#include "backends/web/console_events.h"

#include <cstdio>

#include "backends/web/browser.h"

namespace engine::web {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative without this, pass the `<
    // 0x20` test and be escaped.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void ConsoleAnalytics::log_event(std::string_view name) {
  const std::string line = "analytics " + json_string(name);
  gf_console(line.c_str());
  if (on_event) on_event(name);
}

void ConsoleAttribution::track_event(std::string_view name,
                                     const std::map<std::string, std::string>& parameters) {
  std::string object = "{";
  for (const auto& [key, value] : parameters) {
    if (object.size() > 1) object += ",";
    object += json_string(key) + ":" + json_string(value);
  }
  object += "}";
  const std::string line = "attribution " + json_string(name) + " " + object;
  gf_console(line.c_str());
  if (on_event) on_event(name, parameters);
}

}  // namespace engine::web
