/*
 * Opens a link only when it equals an entry of the list given at construction. An accepted link
 * goes first to the on_open_url observer and then to the opener, so the observer also sees links
 * the system fails to open.
 */
#include "backends/desktop/platform/desktop_application.h"

#include <SDL.h>

#include <algorithm>

namespace engine::desktop {

namespace {

// A link as one safe log token: control characters and backslashes escaped.
std::string escaped(std::string_view text) {
  std::string out;
  // Unsigned, so that bytes of 0x80 and above pass through as UTF-8 instead of comparing as
  // negative. A newline (0x0a) becomes \x0a: high half 0, low half a.
  for (unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

DesktopApplication::DesktopApplication(std::string media_folder,
                                       std::vector<std::string> allowed_links, LogFunction log,
                                       Opener opener)
    : media_folder_(std::move(media_folder)),
      allowed_(std::move(allowed_links)),
      log_(std::move(log)),
      opener_(std::move(opener)) {
  if (!opener_) opener_ = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
}

void DesktopApplication::open_url(std::string_view url) {
  // The whole string must match: a different case or an extra trailing slash is refused.
  if (std::find(allowed_.begin(), allowed_.end(), url) == allowed_.end()) {
    if (log_) log_("open link: refused, not one of the build's links: " + escaped(url));
    return;
  }
  if (on_open_url) on_open_url(url);
  if (!opener_(std::string(url)) && log_) {
    log_("open link: the system could not open " + escaped(url) + ": " + SDL_GetError());
  }
}

}  // namespace engine::desktop
