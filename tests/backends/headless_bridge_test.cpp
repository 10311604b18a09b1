// The headless platform bridge: every call recorded in order, the intent classes it stands
// in for, what counts as a share, and a platform without a share sheet.

#include "backends/headless/headless_bridge.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
using namespace engine::headless;
namespace {

constexpr std::string_view kIntent = "android.content.Intent";

// An intent with `action` and `type` and a text, in a chooser started on the activity.
void start_chooser(HeadlessBridge& bridge, const BridgeValue& action, const std::string& type) {
  // The helper makes eight bridge calls: new_object, setAction, setType, get_static, putExtra,
  // createChooser, current_activity and startActivity. A later test counts on that number.
  BridgeObject intent = bridge.new_object(kIntent, {});
  bridge.call(intent, "setAction", {action});
  bridge.call(intent, "setType", {type});
  bridge.call(intent, "putExtra", {bridge.get_static(kIntent, "EXTRA_TEXT"), std::string("hi")});
  BridgeValue chooser =
      bridge.call_static(kIntent, "createChooser", {intent, std::string("Pick one")});
  bridge.call(bridge.current_activity(), "startActivity", {chooser});
}

TEST(HeadlessBridge, OnlyAPlainTextSendIntentInAChooserIsAShare) {
  HeadlessBridge bridge;
  std::vector<std::string> live;
  bridge.on_share = [&](const ShareRequest& r) {
    live.push_back(r.text + " / " + r.chooser_title);
  };
  BridgeValue send = bridge.get_static(kIntent, "ACTION_SEND");
  // The first chooser has the wrong type and the second the wrong action. Only the third has both
  // right, so exactly one share is expected from three starts.
  start_chooser(bridge, send, "image/png");
  start_chooser(bridge, std::string("android.intent.action.VIEW"), "text/plain");
  start_chooser(bridge, send, "text/plain");
  EXPECT_EQ(live, std::vector<std::string>{"hi / Pick one"});
  ASSERT_EQ(bridge.shares().size(), 1u);
  // The intent was given a text but no subject, which reads as an empty string.
  EXPECT_EQ(bridge.shares()[0].subject, "");
}

TEST(HeadlessBridge, RecordsEveryCallAndAnswersUnknownOnesWithNothing) {
  HeadlessBridge bridge;
  EXPECT_TRUE(bridge.has_class(kIntent));
  EXPECT_FALSE(bridge.has_class("android.net.Uri"));
  BridgeObject intent = bridge.new_object(kIntent, {});
  EXPECT_TRUE(intent);
  // setAction answers with the intent itself, as Android's chained setters do, while setFlags
  // below is not a method the bridge stands in for and answers with an empty value.
  EXPECT_EQ(bridge.call(intent, "setAction", {std::string("a\r\n\"b\"")}), BridgeValue(intent));
  EXPECT_EQ(bridge.call(intent, "setFlags", {std::int32_t{1}}), BridgeValue());
  EXPECT_EQ(bridge.get_static(kIntent, "NO_SUCH_FIELD"), BridgeValue());
  EXPECT_FALSE(bridge.new_object("android.net.Uri", {}));
  // The failed creation of the Uri object adds nothing to the count, so only the intent is alive.
  EXPECT_EQ(bridge.live_objects(), 1u);
  bridge.release(intent);
  EXPECT_EQ(bridge.live_objects(), 0u);
  // A released handle answers with nothing, but the call is still recorded under its old number.
  EXPECT_EQ(bridge.call(intent, "setType", {std::string("text/plain")}), BridgeValue());
  // The has_class questions and the release leave no line. Carriage return, line feed and quotes
  // are escaped, so each call stays on one line.
  EXPECT_EQ(bridge.call_lines(), (std::vector<std::string>{
                                     "new android.content.Intent()",
                                     "call #2.setAction(\"a\\r\\n\\\"b\\\"\")",
                                     "call #2.setFlags(1)",
                                     "get_static android.content.Intent.NO_SUCH_FIELD",
                                     "new android.net.Uri()",
                                     "call #2.setType(\"text/plain\")",
                                 }));
}

TEST(HeadlessBridge, WithoutTheIntentClassesNothingIsShared) {
  HeadlessBridge bridge;
  bridge.set_available(false);
  EXPECT_FALSE(bridge.has_class(kIntent));
  // Action and type are those of a real share, so the missing classes alone are what prevents it.
  start_chooser(bridge, std::string("android.intent.action.SEND"), "text/plain");
  EXPECT_TRUE(bridge.shares().empty());
  EXPECT_EQ(bridge.calls().size(), 8u);  // recorded all the same
  // No object was created for the intent or the chooser, so nothing is left to release.
  EXPECT_EQ(bridge.live_objects(), 0u);
}

}  // namespace
}  // namespace engine
