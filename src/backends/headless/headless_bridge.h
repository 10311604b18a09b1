#pragma once

// Headless platform bridge: a small stand-in for Android's intent classes that records
// every call the game makes through the bridge, in order.
//
// Implements: PlatformBridge with the class android.content.Intent (the constructor with
// no arguments; setAction, setType and putExtra(String, String), each returning the
// intent; the static fields ACTION_SEND, ACTION_CHOOSER, EXTRA_SUBJECT, EXTRA_TEXT,
// EXTRA_TITLE, EXTRA_INTENT; the static createChooser(Intent, String)) and the current
// activity's startActivity(Intent). Starting a chooser around a plain-text ACTION_SEND
// intent is a share: it is recorded as a ShareRequest and reported to `on_share`.
// `set_available(false)` makes it a platform without these classes: `has_class` says no,
// and calls are still recorded but do nothing.
// Does not implement: any other class or member (they return an empty value), a share
// sheet (nothing leaves the process).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/bridge.h"
#include "engine/platform/share_intent.h"

namespace engine::headless {

// A text shared through the share sheet, as the headless bridge understood it.
struct ShareRequest {
  std::string subject;
  std::string text;
  std::string chooser_title;
};

// One call through the bridge. `target` is the class for new objects and static members,
// empty for calls on an object (`object` then names it).
struct BridgeCall {
  enum class Kind { CurrentActivity, New, GetStatic, CallStatic, Call };
  Kind kind = Kind::Call;
  std::string target;
  BridgeObject object;
  std::string member;
  BridgeArgs args;
};

// One line per call, for tests and tools: `current_activity`, `new C(args)`,
// `get_static C.FIELD`, `call_static C.method(args)`, `call #N.method(args)`; objects are
// written `#N`, strings in double quotes escaped as on the log, quotes too
// (engine/text_escape.h).
std::string to_string(const BridgeCall& call);

class HeadlessBridge final : public PlatformBridge {
 public:
  static constexpr std::string_view kIntent = share_intent::kIntent;

  HeadlessBridge();

  bool has_class(std::string_view class_name) const override;
  BridgeObject current_activity() override;
  BridgeObject new_object(std::string_view class_name, const BridgeArgs& args) override;
  BridgeValue get_static(std::string_view class_name, std::string_view field) override;
  BridgeValue call_static(std::string_view class_name, std::string_view method,
                          const BridgeArgs& args) override;
  BridgeValue call(BridgeObject object, std::string_view method, const BridgeArgs& args) override;
  void release(BridgeObject object) override;

  // Whether the platform has the intent classes (a share sheet).
  void set_available(bool available) { available_ = available; }

  const std::vector<BridgeCall>& calls() const { return calls_; }
  std::vector<std::string> call_lines() const;
  const std::vector<ShareRequest>& shares() const { return shares_; }
  // Objects made through the bridge and not released yet (the activity not counted).
  std::size_t live_objects() const { return objects_.size() - 1; }

  // Called on each share, for a live trace.
  std::function<void(const ShareRequest& request)> on_share;

 private:
  struct Intent {
    std::string class_name;
    std::string action;
    std::string type;
    std::map<std::string, std::string, std::less<>> extras;
    BridgeObject chosen;  // the intent a chooser wraps
  };

  Intent* find(BridgeObject object);
  BridgeObject make(Intent intent);
  BridgeValue call_intent(BridgeObject self, Intent& intent, std::string_view method,
                          const BridgeArgs& args);
  void start_activity(const BridgeArgs& args);

  bool available_ = true;
  BridgeObject activity_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, Intent> objects_;
  std::vector<BridgeCall> calls_;
  std::vector<ShareRequest> shares_;
};

}  // namespace engine::headless
