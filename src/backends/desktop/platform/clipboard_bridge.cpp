#include "backends/desktop/platform/clipboard_bridge.h"

#include <SDL.h>

namespace engine::desktop {

namespace {

constexpr std::string_view kActionSend = "android.intent.action.SEND";
constexpr std::string_view kActionChooser = "android.intent.action.CHOOSER";
constexpr std::string_view kExtraIntent = "android.intent.extra.INTENT";
constexpr std::string_view kExtraText = "android.intent.extra.TEXT";

const std::string* string_arg(const BridgeArgs& args, std::size_t i) {
  return i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
}

}  // namespace

ClipboardBridge::ClipboardBridge(Copier copier) : copier_(std::move(copier)) {
  if (!copier_) {
    copier_ = [](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; };
  }
}

BridgeObject ClipboardBridge::make(Intent intent) {
  BridgeObject object{next_id_++};
  intents_.emplace(object.id, std::move(intent));
  return object;
}

BridgeObject ClipboardBridge::new_object(std::string_view class_name, const BridgeArgs& args) {
  if (class_name != kIntent || !args.empty()) return {};
  return make({});
}

BridgeValue ClipboardBridge::get_static(std::string_view class_name, std::string_view field) {
  if (class_name != kIntent) return {};
  static const std::map<std::string_view, std::string_view> fields = {
      {"ACTION_SEND", kActionSend},
      {"ACTION_CHOOSER", kActionChooser},
      {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"},
      {"EXTRA_TEXT", kExtraText},
      {"EXTRA_TITLE", "android.intent.extra.TITLE"},
      {"EXTRA_INTENT", kExtraIntent},
  };
  auto it = fields.find(field);
  if (it == fields.end()) return {};
  return std::string(it->second);
}

BridgeValue ClipboardBridge::call_static(std::string_view class_name, std::string_view method,
                                         const BridgeArgs& args) {
  if (class_name != kIntent || method != "createChooser" || args.size() != 2) return {};
  BridgeObject target = object_of(args[0]);
  if (!intents_.count(target.id)) return {};
  Intent chooser;
  chooser.action = std::string(kActionChooser);
  chooser.chosen = target;
  if (const auto* title = string_arg(args, 1))
    chooser.extras["android.intent.extra.TITLE"] = *title;
  return make(std::move(chooser));
}

BridgeValue ClipboardBridge::call(BridgeObject object, std::string_view method,
                                  const BridgeArgs& args) {
  if (object == activity_) {
    if (method == "startActivity") start_activity(args);
    return {};
  }
  auto it = intents_.find(object.id);
  if (it == intents_.end()) return {};
  Intent& intent = it->second;
  const std::string* first = string_arg(args, 0);
  if (method == "setAction" && first && args.size() == 1) {
    intent.action = *first;
  } else if (method == "setType" && first && args.size() == 1) {
    intent.type = *first;
  } else if (method == "putExtra" && first && args.size() == 2 && string_arg(args, 1)) {
    intent.extras[*first] = *string_arg(args, 1);
  } else {
    return {};
  }
  return object;  // the intent's setters return the intent
}

void ClipboardBridge::release(BridgeObject object) {
  intents_.erase(object.id);
}

void ClipboardBridge::start_activity(const BridgeArgs& args) {
  if (args.size() != 1) return;
  auto chooser = intents_.find(object_of(args[0]).id);
  if (chooser == intents_.end() || chooser->second.action != kActionChooser) return;
  auto send = intents_.find(chooser->second.chosen.id);
  if (send == intents_.end() || send->second.action != kActionSend ||
      send->second.type != "text/plain")
    return;
  auto text = send->second.extras.find(kExtraText);
  if (text == send->second.extras.end()) return;
  if (copier_(text->second)) {
    if (on_copied) on_copied(text->second);
  } else if (on_error) {
    on_error(SDL_GetError());
  }
}

}  // namespace engine::desktop
