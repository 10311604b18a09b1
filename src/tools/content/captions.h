#pragma once

#include <string_view>

namespace content {

// The short caption on a sample choice button: `button` 0 right, 1 wrong, 2 second wrong.
std::string_view button_caption(int level, int part, int button);

}  // namespace content
