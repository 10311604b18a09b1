/*
 * Parses JSON while watching for repeated keys, and renders field paths and values for messages.
 * The parser's callback does the watching, because the finished document no longer shows that a
 * key was repeated.
 */
#include "backends/desktop/packs/strict_json.h"

#include <set>
#include <vector>

namespace engine::desktop {

std::variant<nlohmann::json, std::string> parse_strict_json(std::string_view text) {
  // A stack with one key set per open object: {"a":1,"b":{"a":2}} passes, as the inner "a" has its
  // own set, while {"a":1,"a":2} is refused.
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
      if (!keys_by_object.back().insert(key).second && duplicate.empty()) duplicate = key;
    }
    // true keeps the value; false would drop it from the document.
    return true;
  };
  try {
    nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), check);
    if (!duplicate.empty()) return "key '" + duplicate + "' given twice in one object";
    return document;
  } catch (const nlohmann::json::exception& error) {
    return std::string("not valid JSON (") + error.what() + ")";
  }
}

std::string json_field(std::string_view parent, std::string_view key) {
  if (parent.empty()) return std::string(key);
  return std::string(parent) + "." + std::string(key);
}

std::string json_shown(const nlohmann::json& value) {
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Longer text keeps 57 bytes plus three dots, 60 in all.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

}  // namespace engine::desktop
