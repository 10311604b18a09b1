#pragma once

// The names of the text share the game makes through the platform bridge (a SEND intent of
// type text/plain wrapped in a chooser and started on the current activity), for the
// bridges that stand in for Android's: the class, its static fields and their values.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/bridge.h"

namespace engine::share_intent {

constexpr std::string_view kIntent = "android.content.Intent";
constexpr std::string_view kActivity = "android.app.Activity";
constexpr std::string_view kActionSend = "android.intent.action.SEND";
constexpr std::string_view kActionChooser = "android.intent.action.CHOOSER";
constexpr std::string_view kExtraSubject = "android.intent.extra.SUBJECT";
constexpr std::string_view kExtraText = "android.intent.extra.TEXT";
constexpr std::string_view kExtraTitle = "android.intent.extra.TITLE";
constexpr std::string_view kExtraIntent = "android.intent.extra.INTENT";
constexpr std::string_view kTextType = "text/plain";

// The intent class's static string fields and their values.
constexpr std::pair<std::string_view, std::string_view> kFields[] = {
    {"ACTION_SEND", kActionSend},     {"ACTION_CHOOSER", kActionChooser},
    {"EXTRA_SUBJECT", kExtraSubject}, {"EXTRA_TEXT", kExtraText},
    {"EXTRA_TITLE", kExtraTitle},     {"EXTRA_INTENT", kExtraIntent},
};

// The value of the intent class's static field `name`; none for another name.
inline std::optional<std::string> field(std::string_view name) {
  for (const auto& [field_name, value] : kFields) {
    if (field_name == name) return std::string(value);
  }
  return std::nullopt;
}

// The string argument at `index`; null when there is none or it is not a string.
inline const std::string* string_at(const BridgeArgs& args, std::size_t index) {
  return index < args.size() ? std::get_if<std::string>(&args[index]) : nullptr;
}

// The object argument at `index`, or no object.
inline BridgeObject object_at(const BridgeArgs& args, std::size_t index) {
  return index < args.size() ? object_of(args[index]) : BridgeObject{};
}

}  // namespace engine::share_intent
