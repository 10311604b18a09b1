#pragma once

// The part of android.content.Intent a text share uses, for platforms whose share is not an
// Android intent: the game builds its share as an intent through the bridge, and a platform
// hands the text on in its own way (the clipboard on the desktop, the Web Share API or the
// clipboard on the web) by implementing `share`.
//
// Implements: PlatformBridge with the constructor with no arguments; setAction, setType,
// putExtra(String, String); the static fields ACTION_SEND, ACTION_CHOOSER, EXTRA_SUBJECT,
// EXTRA_TEXT, EXTRA_TITLE, EXTRA_INTENT; createChooser(Intent, String); and the current
// activity's startActivity(Intent). Starting a chooser around a plain-text ACTION_SEND intent
// calls `share` with its text. Does not implement: any other class or member (they return an
// empty value).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/platform/bridge.h"
#include "engine/platform/share_intent.h"

namespace engine::common {

class TextShareIntents : public PlatformBridge {
 public:
  bool has_class(std::string_view class_name) const override {
    return class_name == share_intent::kIntent;
  }
  BridgeObject current_activity() override { return activity_; }
  BridgeObject new_object(std::string_view class_name, const BridgeArgs& args) override;
  BridgeValue get_static(std::string_view class_name, std::string_view field) override;
  BridgeValue call_static(std::string_view class_name, std::string_view method,
                          const BridgeArgs& args) override;
  BridgeValue call(BridgeObject object, std::string_view method, const BridgeArgs& args) override;
  void release(BridgeObject object) override { intents_.erase(object.id); }

 protected:
  // The text of a plain-text share the game started.
  virtual void share(const std::string& text) = 0;

 private:
  struct Intent {
    std::string action;
    std::string type;
    std::map<std::string, std::string, std::less<>> extras;
    BridgeObject chosen;  // the intent a chooser wraps
  };
  BridgeObject make(Intent intent);
  void start_activity(const BridgeArgs& args);

  BridgeObject activity_{1};
  std::uint32_t next_id_ = 2;
  std::map<std::uint32_t, Intent> intents_;
};

}  // namespace engine::common
