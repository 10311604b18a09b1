#pragma once

// Free text made safe for one line of a line-based record: the engine's log, the
// simulator's trace, the headless bridge's call record. Outside text (a push sender, a
// link, a key name) can then neither end the line nor forge another one, and a literal
// backslash cannot pass for an escape.
//
//   \  -> \\          CR, LF, tab -> \r, \n, \t
//   other C0 controls and DEL -> \xNN (two lower-case hex digits)
//   C1 controls in UTF-8 (U+0080 ... U+009F, NEL among them) -> \u00NN
//   "  -> \"          only with Quotes::Escaped, for text written between double quotes
//
// Everything else, other UTF-8 included, is kept byte for byte.

#include <string>
#include <string_view>

namespace engine {

enum class Quotes { Kept, Escaped };

std::string escape_text(std::string_view text, Quotes quotes = Quotes::Kept);

}  // namespace engine
