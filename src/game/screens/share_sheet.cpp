/*
 * Builds a plain-text send intent through the bridge, wraps it in a chooser and starts that on the
 * current activity.
 */
#include "game/screens/share_sheet.h"

#include <string>

#include "game/screens/share_messages.h"

namespace game {

namespace {
constexpr std::string_view kIntentClass = "android.content.Intent";
}  // namespace

bool open_share_sheet(engine::PlatformBridge& b, std::string_view text) {
  // Checked first, because every later step relies on this class.
  if (!b.has_class(kIntentClass)) return false;
  engine::BridgeObject intent = b.new_object(kIntentClass, {});
  b.call(intent, "setAction", {b.get_static(kIntentClass, "ACTION_SEND")});
  b.call(intent, "setType", {std::string("text/plain")});
  b.call(intent, "putExtra", {b.get_static(kIntentClass, "EXTRA_SUBJECT"), std::string()});
  b.call(intent, "putExtra", {b.get_static(kIntentClass, "EXTRA_TEXT"), std::string(text)});
  engine::BridgeObject chooser = engine::object_of(
      b.call_static(kIntentClass, "createChooser", {intent, std::string(kShareChooserTitle)}));
  engine::BridgeObject activity = b.current_activity();
  b.call(activity, "startActivity", {chooser});
  // Both objects are released only after startActivity has used the chooser.
  b.release(chooser);
  b.release(intent);
  // Means the chooser was requested, not that the player shared anything.
  return true;
}

}  // namespace game
