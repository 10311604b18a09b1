#pragma once

// JSON read for pack delivery's own formats (catalog, manifest, store record). The text is
// measured before it is parsed: a document nested deeper than kMaxJsonDepth is refused, so
// that nothing that walks a document afterwards (a copy, a message, the destructor) can
// run out of stack on hostile data. A parse error or an object that names a key twice
// (which a reader would otherwise settle silently, last one winning) is Corrupt with its
// place, never an exception.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "backends/desktop/packs/pack_result.h"

namespace engine::desktop {

// Objects and arrays inside each other; the formats need 3.
inline constexpr int kMaxJsonDepth = 32;

// The document, or Corrupt with why it is not one ("at byte 17: ...", "key 'size' given
// twice", "nested deeper than 32 levels").
Result<nlohmann::json> parse_strict_json(std::string_view text);

// Where a field sits, for messages: "packs.set2.size".
std::string json_field(std::string_view parent, std::string_view key);

// A short, printable rendering of a value for "saw ..." in messages: a scalar as written
// (cut short), an object or an array by its kind only, so that no part of a large or
// hostile document is rendered whole.
std::string json_shown(const nlohmann::json& value);

}  // namespace engine::desktop
