#pragma once

// Desktop platform bridge: the share sheet of a desktop is the clipboard.
//
// Implements: PlatformBridge with the part of android.content.Intent a text share uses
// (the constructor with no arguments; setAction, setType, putExtra(String, String); the
// static fields ACTION_SEND, ACTION_CHOOSER, EXTRA_SUBJECT, EXTRA_TEXT, EXTRA_TITLE,
// EXTRA_INTENT; createChooser(Intent, String)) and the current activity's
// startActivity(Intent). Starting a chooser around a plain-text ACTION_SEND intent puts
// its text on the clipboard (SDL_SetClipboardText) and calls `on_copied`, so the window
// can say so. Focus does not move: the window keeps it, as after a share sheet closes.
// Does not implement: any other class or member (they return an empty value).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/platform/bridge.h"
#include "engine/platform/share_intent.h"

namespace engine::desktop {

class ClipboardBridge final : public PlatformBridge {
 public:
  static constexpr std::string_view kIntent = share_intent::kIntent;
  using Copier = std::function<bool(const std::string& text)>;  // true when copied

  // `copier` defaults to SDL_SetClipboardText.
  explicit ClipboardBridge(Copier copier = {});

  bool has_class(std::string_view class_name) const override { return class_name == kIntent; }
  BridgeObject current_activity() override { return activity_; }
  BridgeObject new_object(std::string_view class_name, const BridgeArgs& args) override;
  BridgeValue get_static(std::string_view class_name, std::string_view field) override;
  BridgeValue call_static(std::string_view class_name, std::string_view method,
                          const BridgeArgs& args) override;
  BridgeValue call(BridgeObject object, std::string_view method, const BridgeArgs& args) override;
  void release(BridgeObject object) override;

  // Called with each text put on the clipboard.
  std::function<void(const std::string& text)> on_copied;
  // Called when the clipboard refused a text.
  std::function<void(std::string_view error)> on_error;

 private:
  struct Intent {
    std::string action;
    std::string type;
    std::map<std::string, std::string, std::less<>> extras;
    BridgeObject chosen;  // the intent a chooser wraps
  };
  BridgeObject make(Intent intent);
  void start_activity(const BridgeArgs& args);

  Copier copier_;
  BridgeObject activity_{1};
  std::uint32_t next_id_ = 2;
  std::map<std::uint32_t, Intent> intents_;
};

}  // namespace engine::desktop
