#pragma once

// Text from outside the game (a push sender, a link from the scene) made safe for one log
// line: it cannot end the line or forge another one.

#include <string>
#include <string_view>

namespace game {

// Backslash becomes "\\"; CR, LF and tab become "\r", "\n", "\t"; every other control
// character (C0, DEL, and C1 in UTF-8) becomes "\xNN" or "\u00NN". Other text is kept.
std::string escape_control_characters(std::string_view text);

}  // namespace game
