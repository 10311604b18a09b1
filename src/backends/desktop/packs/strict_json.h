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

// --- Reading a document field by field ----------------------------------------------------
// The first field that does not fit ends the reading, with a message that names it:
// `read_strict_json` runs `read` on the parsed document and turns that end into Corrupt.

// Ends the reading: "FIELD: expected EXPECTED, saw SEEN".
[[noreturn]] void json_fail(const std::string& field, std::string_view expected,
                            const nlohmann::json& seen);
// Ends the reading with `message` as it is.
[[noreturn]] void json_fail(std::string message);
// The member `key` of `object` (at `parent`), or the reading ends with "PARENT.KEY: missing".
const nlohmann::json& json_member(const nlohmann::json& object, const std::string& parent,
                                  std::string_view key);

namespace json_detail {
struct FieldError {
  std::string message;
};
}  // namespace json_detail

// `read(document)` on the strict parse of `text`; Corrupt with the parse error or the field
// that ended the reading.
template <typename Read>
auto read_strict_json(std::string_view text, Read read)
    -> Result<decltype(read(std::declval<const nlohmann::json&>()))> {
  auto parsed = parse_strict_json(text);
  if (!parsed) return parsed.release_error();
  try {
    return read(*parsed);
  } catch (const json_detail::FieldError& error) {
    return pack_failure(PackError::Corrupt, error.message);
  }
}

}  // namespace engine::desktop
