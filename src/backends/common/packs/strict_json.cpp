/*
 * Parses JSON text under two extra rules and words the failures. parse_strict_json measures the
 * nesting on the raw text, then parses with a callback that watches for repeated keys, and turns
 * the library's exceptions into failures. The helpers look up members and build the field paths
 * and short values that messages show.
 */
#include "backends/common/packs/strict_json.h"

#include <optional>
#include <set>
#include <vector>

namespace engine::common {

namespace {

// The deepest nesting of objects and arrays in `text`, or the byte where it first passes
// `limit`. Strings are skipped with their escapes; anything else is the parser's business.
std::optional<std::size_t> too_deep_at(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Steps over the escaped character, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      // With a limit of 32, the 33rd bracket open at once is the one reported.
      if (++depth > limit) return i;
    } else if (c == '}' || c == ']') {
      // An unmatched closer can take the depth below zero, but the parser stops with an error
      // there or earlier, so brackets after it are never parsed.
      --depth;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<nlohmann::json> parse_strict_json(std::string_view text) {
  if (auto at = too_deep_at(text, kMaxJsonDepth))
    return pack_failure(PackError::Corrupt, "at byte " + std::to_string(*at) +
                                                ": nested deeper than " +
                                                std::to_string(kMaxJsonDepth) + " levels");
  // One set for each object now open, innermost last, so "size" may appear in two packs but not
  // twice in one.
  std::vector<std::set<std::string>> keys_by_object;
  std::string duplicate;
  auto check = [&](int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) {
      keys_by_object.emplace_back();
    } else if (event == Event::object_end) {
      if (!keys_by_object.empty()) keys_by_object.pop_back();
    } else if (event == Event::key && !keys_by_object.empty()) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (!keys_by_object.back().insert(key).second && duplicate.empty())
        duplicate = key.substr(0, 60);
    }
    // Returning false would make the parser discard the value.
    return true;
  };
  try {
    nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), check);
    // The parse runs to its end first, so a syntax error is reported in preference to a repeated
    // key.
    if (!duplicate.empty())
      return pack_failure(PackError::Corrupt, "key '" + duplicate + "' given twice in one object");
    return document;
  } catch (const nlohmann::json::exception& error) {
    return pack_failure(PackError::Corrupt, std::string("not valid JSON (") + error.what() + ")");
  }
}

PackFailure json_fail(const std::string& field, std::string_view expected,
                      const nlohmann::json& seen) {
  return pack_failure(PackError::Corrupt,
                      field + ": expected " + std::string(expected) + ", saw " + json_shown(seen));
}

PackFailure json_fail(std::string message) {
  return pack_failure(PackError::Corrupt, std::move(message));
}

Result<const nlohmann::json*> json_member(const nlohmann::json& object, const std::string& parent,
                                          std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) return json_fail(json_field(parent, key) + ": missing");
  // The pointer leads into object and is good only as long as that is.
  return &*it;
}

std::string json_field(std::string_view parent, std::string_view key) {
  const std::string_view shown_key = key.substr(0, 80);
  if (parent.empty()) return std::string(shown_key);
  return std::string(parent) + "." + std::string(shown_key);
}

std::string json_shown(const nlohmann::json& value) {
  if (value.is_object()) return value.empty() ? "{}" : "an object";
  if (value.is_array()) return value.empty() ? "[]" : "an array";
  if (value.is_string()) {
    const auto& whole = value.get_ref<const std::string&>();
    // Only the first 57 bytes are rendered, so a huge string is never escaped whole. A string of
    // 100 letters shows as 57 letters in quotes, then "...".
    if (whole.size() > 60) return json_shown(nlohmann::json(whole.substr(0, 57))) + "...";
  }
  // The cut above may split a UTF-8 character; the replace handler writes a substitute where dump
  // would otherwise throw.
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Escapes can lengthen even a short string, hence a second cut on the rendered text.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

}  // namespace engine::common
