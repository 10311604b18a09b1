/*
 * Intents live in a map keyed by the id of the handle the game holds, and the bridge calls create,
 * fill in and look up those entries. A chooser keeps only the handle of the intent it wraps.
 * Starting the chooser through the activity follows that handle, checks action and type, and
 * passes the text to `share`. Requests that don't match leave the intents unchanged and return an
 * empty value.
 */
#include "backends/common/text_share_intents.h"

namespace engine::common {

using namespace share_intent;

// Ids count up from 2 because 1 is the activity's, which `call` tests for first.
BridgeObject TextShareIntents::make(Intent intent) {
  BridgeObject object{next_id_++};
  intents_.emplace(object.id, std::move(intent));
  return object;
}

BridgeObject TextShareIntents::new_object(std::string_view class_name, const BridgeArgs& args) {
  if (class_name != kIntent || !args.empty()) return {};
  return make({});
}

BridgeValue TextShareIntents::get_static(std::string_view class_name, std::string_view name) {
  if (class_name != kIntent) return {};
  if (auto value = field(name)) return *value;
  return {};
}

BridgeValue TextShareIntents::call_static(std::string_view class_name, std::string_view method,
                                          const BridgeArgs& args) {
  if (class_name != kIntent || method != "createChooser" || args.size() != 2) return {};
  BridgeObject target = object_of(args[0]);
  // The target must exist now, but it is looked up again at the start: extras put on it after this
  // call are still shared, and releasing it before then means nothing is shared.
  if (!intents_.count(target.id)) return {};
  Intent chooser;
  chooser.action = std::string(kActionChooser);
  chooser.chosen = target;
  // A second argument that isn't a string still gives a chooser, just one without a title.
  if (const auto* title = string_at(args, 1)) chooser.extras[std::string(kExtraTitle)] = *title;
  return make(std::move(chooser));
}

BridgeValue TextShareIntents::call(BridgeObject object, std::string_view method,
                                   const BridgeArgs& args) {
  if (object == activity_) {
    if (method == "startActivity") start_activity(args);
    return {};
  }
  auto it = intents_.find(object.id);
  if (it == intents_.end()) return {};
  Intent& intent = it->second;
  const std::string* first = string_at(args, 0);
  if (method == "setAction" && first && args.size() == 1) {
    intent.action = *first;
  } else if (method == "setType" && first && args.size() == 1) {
    intent.type = *first;
  } else if (method == "putExtra" && first && args.size() == 2 && string_at(args, 1)) {
    intent.extras[*first] = *string_at(args, 1);
  } else {
    return {};
  }
  return object;  // the intent's setters return the intent
}

void TextShareIntents::start_activity(const BridgeArgs& args) {
  if (args.size() != 1) return;
  auto chooser = intents_.find(object_of(args[0]).id);
  if (chooser == intents_.end() || chooser->second.action != kActionChooser) return;
  // `chosen` may name an intent released since the chooser was made, so it is searched for and not
  // assumed.
  auto send = intents_.find(chooser->second.chosen.id);
  if (send == intents_.end() || send->second.action != kActionSend ||
      send->second.type != kTextType)
    return;
  auto text = send->second.extras.find(kExtraText);
  // An intent without the text extra shares nothing, while an empty text is still passed on.
  if (text != send->second.extras.end()) share(text->second);
}

}  // namespace engine::common
