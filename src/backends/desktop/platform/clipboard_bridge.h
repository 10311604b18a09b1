#pragma once

// Desktop platform bridge: the share sheet of a desktop is the clipboard.
//
// Implements: the text share's intents (common::TextShareIntents); a plain-text share puts
// its text on the clipboard (SDL_SetClipboardText) and calls `on_copied`, so the window can
// say so. Focus does not move: the window keeps it, as after a share sheet closes.
// Does not implement: any other class or member (they return an empty value).

#include <functional>
#include <string>
#include <string_view>

#include "backends/common/text_share_intents.h"

namespace engine::desktop {

class ClipboardBridge final : public common::TextShareIntents {
 public:
  static constexpr std::string_view kIntent = share_intent::kIntent;
  using Copier = std::function<bool(const std::string& text)>;  // true when copied

  // `copier` defaults to SDL_SetClipboardText.
  explicit ClipboardBridge(Copier copier = {});

  // Called with each text put on the clipboard.
  std::function<void(const std::string& text)> on_copied;
  // Called when the clipboard refused a text.
  std::function<void(std::string_view error)> on_error;

 private:
  void share(const std::string& text) override;

  Copier copier_;
};

}  // namespace engine::desktop
