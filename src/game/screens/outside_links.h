#pragma once

// The outside links the game may open: the build's settings (game/build_settings.h) and
// nothing else. Screens open links only through here, so a link that reaches a screen some
// other way (a changed scene, a bad index) is refused instead of opened.

#include <string_view>

#include "engine/engine.h"

namespace game {

// The app listing, privacy policy, user agreement and social page links, then the
// self-promotion links.
bool is_listed_link(std::string_view url);

// Opens `url` in the browser or the app that handles it when it is listed; otherwise logs
// the refusal once and opens nothing. Returns whether the link was handed to the platform.
bool open_listed_link(engine::Engine& engine, std::string_view url);

}  // namespace game
