/*
 * Passes shared text to a replaceable copy function and reports the outcome through whichever
 * callback is set.
 */
#include "backends/desktop/platform/clipboard_bridge.h"

#include <SDL.h>

namespace engine::desktop {

ClipboardBridge::ClipboardBridge(Copier copier) : copier_(std::move(copier)) {
  if (!copier_) {
    // SDL returns 0 on success, hence the comparison.
    copier_ = [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; };
  }
}

void ClipboardBridge::share(const std::string& text) {
  if (copier_(text)) {
    if (on_copied) on_copied(text);
  } else if (on_error) {
    on_error(SDL_GetError());
  }
}

}  // namespace engine::desktop
