#pragma once

// JSON read for pack delivery's own formats: a parse error or an object that names a key
// twice (which a reader would otherwise settle silently, last one winning) is an error
// with its place, never an exception.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace engine::desktop {

// The document, or why it is not one ("at byte 17: ...", "key 'size' given twice").
std::variant<nlohmann::json, std::string> parse_strict_json(std::string_view text);

// Where a field sits, for messages: "packs.set2.size".
std::string json_field(std::string_view parent, std::string_view key);

// A short, printable rendering of a value for "saw ..." in messages.
std::string json_shown(const nlohmann::json& value);

}  // namespace engine::desktop
