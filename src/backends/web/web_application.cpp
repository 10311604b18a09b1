/*
 * Carries the game's requests to the page through the gf_ functions, keeping little state of its
 * own. Links pass an exact-match list first, and the trace callbacks run after the page has been
 * called.
 */
#include "backends/web/web_application.h"

#include <algorithm>

#include "backends/web/browser.h"
#include "engine/text_escape.h"

namespace engine::web {

WebApplication::WebApplication(std::string media_folder, std::vector<std::string> allowed_links,
                               LogFunction log)
    : media_folder_(std::move(media_folder)),
      allowed_(std::move(allowed_links)),
      log_(std::move(log)) {}

void WebApplication::open_url(std::string_view url) {
  // The whole text must match: a listed link with anything appended is refused, and an empty list
  // refuses every link.
  if (std::find(allowed_.begin(), allowed_.end(), url) == allowed_.end()) {
    if (log_) log_("open link: refused a link that is not one of the build's: " + escape_text(url));
    return;
  }
  const std::string link(url);
  gf_open_link(link.c_str());
  if (on_open_url) on_open_url(url);
}

int WebDevice::screen_width() const {
  return gf_screen_width();
}

int WebDevice::screen_height() const {
  return gf_screen_height();
}

// Lets go only if the last timeout set was kSleepNever; otherwise set_sleep_timeout has already
// done so.
WebDevice::~WebDevice() {
  if (sleep_timeout_ == kSleepNever) gf_keep_awake(0);
}

SafeAreaInsets WebDevice::safe_area() const {
  int insets[4] = {0, 0, 0, 0};
  gf_safe_area(insets);
  return {insets[0], insets[1], insets[2], insets[3]};
}

void WebDevice::set_sleep_timeout(int timeout) {
  sleep_timeout_ = timeout;
  gf_keep_awake(timeout == kSleepNever ? 1 : 0);
}

void WebDevice::vibrate() {
  // A phone's default buzz.
  gf_vibrate(400);
  if (on_vibrate) on_vibrate();
}

}  // namespace engine::web
