/*
 * Plays the part of a platform's share classes in memory: each call is logged first, then acted on
 * against a table of objects keyed by id. A share takes shape over several calls: an intent is
 * created and filled in, wrapped in a chooser that keeps its handle, and the chooser is handed to
 * the activity. Only then are both looked up and checked, and a share recorded. Calls that do not
 * fit return an empty value and leave the objects as they were.
 */
#include "backends/headless/headless_bridge.h"

#include "engine/platform/share_intent.h"
#include "engine/text_escape.h"

namespace engine::headless {

namespace {

using namespace share_intent;

std::string quoted(std::string_view text) {
  return "\"" + escape_text(text, Quotes::Escaped) + "\"";
}

std::string describe(const BridgeValue& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(std::int32_t i) const { return std::to_string(i); }
    std::string operator()(const std::string& s) const { return quoted(s); }
    std::string operator()(BridgeObject o) const { return "#" + std::to_string(o.id); }
  };
  // The visitor has one overload for each kind of value, so true, 5 and "a" as arguments come out
  // as `(true, 5, "a")`.
  return std::visit(Visitor{}, value);
}

std::string describe(const BridgeArgs& args) {
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += describe(args[i]);
  }
  return out + ")";
}

}  // namespace

std::string to_string(const BridgeCall& call) {
  switch (call.kind) {
    case BridgeCall::Kind::CurrentActivity:
      return "current_activity";
    case BridgeCall::Kind::New:
      return "new " + call.target + describe(call.args);
    case BridgeCall::Kind::GetStatic:
      return "get_static " + call.target + "." + call.member;
    case BridgeCall::Kind::CallStatic:
      return "call_static " + call.target + "." + call.member + describe(call.args);
    case BridgeCall::Kind::Call:
      return "call #" + std::to_string(call.object.id) + "." + call.member + describe(call.args);
  }
  // Reached only for a kind outside the enumerators.
  return {};
}

HeadlessBridge::HeadlessBridge() {
  // The activity is stored like any other object and takes id 1, the first one. `live_objects`
  // subtracts it, so it has to stay in the table for the bridge's lifetime.
  activity_ = make({std::string(kActivity), {}, {}, {}, {}});
}

bool HeadlessBridge::has_class(std::string_view class_name) const {
  return available_ && class_name == kIntent;
}

BridgeObject HeadlessBridge::current_activity() {
  // The call is recorded before availability is checked, here and in the methods below, so the log
  // also shows what the game tried on a platform without the classes.
  calls_.push_back({BridgeCall::Kind::CurrentActivity, {}, {}, {}, {}});
  return available_ ? activity_ : BridgeObject{};
}

BridgeObject HeadlessBridge::new_object(std::string_view class_name, const BridgeArgs& args) {
  calls_.push_back({BridgeCall::Kind::New, std::string(class_name), {}, {}, args});
  // A constructor call with arguments is not supported and gives an empty object, with no id used
  // up.
  if (!has_class(class_name) || !args.empty()) return {};
  return make({std::string(class_name), {}, {}, {}, {}});
}

BridgeValue HeadlessBridge::get_static(std::string_view class_name, std::string_view field) {
  calls_.push_back(
      {BridgeCall::Kind::GetStatic, std::string(class_name), {}, std::string(field), {}});
  if (!has_class(class_name)) return {};
  // The namespace is spelled out because the parameter `field` hides the function of that name.
  if (auto value = share_intent::field(field)) return *value;
  return {};
}

BridgeValue HeadlessBridge::call_static(std::string_view class_name, std::string_view method,
                                        const BridgeArgs& args) {
  calls_.push_back(
      {BridgeCall::Kind::CallStatic, std::string(class_name), {}, std::string(method), args});
  if (!has_class(class_name) || method != "createChooser") return {};
  const std::string* title = string_at(args, 1);
  BridgeObject target = object_at(args, 0);
  // The wrapped object must exist now, but the chooser keeps only its handle: changes made to it
  // before the start still count, and releasing it before then means no share.
  if (!find(target) || !title) return {};
  Intent chooser{std::string(kIntent), std::string(kActionChooser), {}, {}, target};
  chooser.extras.emplace(kExtraTitle, *title);
  return make(std::move(chooser));
}

BridgeValue HeadlessBridge::call(BridgeObject object, std::string_view method,
                                 const BridgeArgs& args) {
  calls_.push_back({BridgeCall::Kind::Call, {}, object, std::string(method), args});
  if (!available_) return {};
  // The activity is handled before the lookup because it is in the table too, and would otherwise
  // accept intent methods such as `setAction`.
  if (object == activity_) {
    if (method == "startActivity") start_activity(args);
    return {};
  }
  Intent* intent = find(object);
  return intent ? call_intent(object, *intent, method, args) : BridgeValue{};
}

void HeadlessBridge::release(BridgeObject object) {
  // Releasing an unknown or already released id does nothing, and a request to release the
  // activity is ignored.
  if (object != activity_) objects_.erase(object.id);
}

std::vector<std::string> HeadlessBridge::call_lines() const {
  std::vector<std::string> lines;
  for (const auto& c : calls_) lines.push_back(to_string(c));
  return lines;
}

HeadlessBridge::Intent* HeadlessBridge::find(BridgeObject object) {
  auto it = objects_.find(object.id);
  // The pointer leads into a map node, so adding other objects leaves it valid; it ends when this
  // object is released.
  return object && it != objects_.end() ? &it->second : nullptr;
}

BridgeObject HeadlessBridge::make(Intent intent) {
  // Ids count up and are not reused after a release, so short of the counter wrapping, a stale
  // handle finds nothing rather than a newer object.
  BridgeObject object{next_id_++};
  objects_.emplace(object.id, std::move(intent));
  return object;
}

BridgeValue HeadlessBridge::call_intent(BridgeObject self, Intent& intent, std::string_view method,
                                        const BridgeArgs& args) {
  const std::string* first = string_at(args, 0);
  if (method == "setAction" && first && args.size() == 1) {
    intent.action = *first;
  } else if (method == "setType" && first && args.size() == 1) {
    intent.type = *first;
  } else if (method == "putExtra" && first && string_at(args, 1) && args.size() == 2) {
    // A second value for the same key replaces the first.
    intent.extras.insert_or_assign(*first, *string_at(args, 1));
  } else {
    return {};
  }
  // Returning the same handle lets calls be chained without creating a new object.
  return self;
}

void HeadlessBridge::start_activity(const BridgeArgs& args) {
  const Intent* chooser = find(object_at(args, 0));
  // Starting an intent directly, without a chooser around it, is not counted as a share.
  if (!chooser || chooser->action != kActionChooser) return;
  const Intent* send = find(chooser->chosen);
  if (!send || send->action != kActionSend || send->type != kTextType) return;
  // A missing extra reads as an empty string, so a share without a subject is still recorded.
  auto extra = [](const Intent& i, std::string_view key) {
    auto it = i.extras.find(key);
    return it == i.extras.end() ? std::string() : it->second;
  };
  shares_.push_back(
      {extra(*send, kExtraSubject), extra(*send, kExtraText), extra(*chooser, kExtraTitle)});
  // The share is stored before the callback runs, so `shares()` already includes it; the reference
  // passed holds only until the list next grows.
  if (on_share) on_share(shares_.back());
}

}  // namespace engine::headless
