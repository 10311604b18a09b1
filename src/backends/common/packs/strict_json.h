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

#include "backends/common/packs/pack_result.h"

namespace engine::common {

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

// --- Reading a document field by field ----------------------------------------------------
// The first field that does not fit ends the reading with Corrupt and a message that names
// it; readers hand it up with TRY.

// Corrupt with "FIELD: expected EXPECTED, saw SEEN".
PackFailure json_fail(const std::string& field, std::string_view expected,
                      const nlohmann::json& seen);
// Corrupt with `message` as it is.
PackFailure json_fail(std::string message);
// The member `key` of `object` (at `parent`), or Corrupt with "PARENT.KEY: missing".
Result<const nlohmann::json*> json_member(const nlohmann::json& object, const std::string& parent,
                                          std::string_view key);

// `read(document)` on the strict parse of `text`: the parse error, or what `read` returns
// (a Result).
template <typename Read>
auto read_strict_json(std::string_view text, Read read)
    -> decltype(read(std::declval<const nlohmann::json&>())) {
  const nlohmann::json document = TRY(parse_strict_json(text));
  return read(document);
}

}  // namespace engine::common
