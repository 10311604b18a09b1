// The share button on the level map: the text, one request at a time, the wait for the
// focus to come back, and the exact calls through the platform bridge.

#include <gmock/gmock.h>

#include <set>

#include "around_fixture.h"
#include "game/build_settings.h"
#include "game/screens/native_share.h"
#include "game/screens/share_messages.h"

namespace game::testing {
namespace {

constexpr std::string_view kSuffix =
    " \r\n #GlimmerFen #adventuregames #IQgames #TrickyPuzzles.\r\n \r\n PLAY NOW :";

class Share : public AroundTest {
 protected:
  void SetUp() override {
    AroundTest::SetUp();
    launch_at(3, 3);
    open_map();
    tap("parentAd/panel/close");
  }
  Native_share& share() const { return *at("shareButton").get_component<Native_share>(); }
  const std::vector<engine::headless::ShareRequest>& shares() const {
    return handles.bridge->shares();
  }
  void set_focus(bool focused) {
    handles.application->set_has_focus(focused);
    engine->post_focus(focused);
  }
};

TEST_F(Share, EveryTextIsAMessageThenTheSuffixThenTheAppListingLink) {
  std::string ending = std::string(kSuffix) + std::string(build_settings::kAppListingUrl);
  for (std::size_t i = 0; i < kShareMessages.size(); ++i) {
    std::string text = share().share_text(i);
    EXPECT_TRUE(text.starts_with(kShareMessages[i])) << i;
    EXPECT_TRUE(text.ends_with(ending)) << i;
    EXPECT_EQ(text.size(), kShareMessages[i].size() + ending.size()) << i;
  }
  // Message 0 carries hashtags of its own before the suffix; message 9 starts with a space.
  EXPECT_TRUE(share().share_text(0).starts_with("Hi there! \U0001F389\r\nI am inviting"));
  EXPECT_TRUE(share().share_text(0).find("#adventurousgames# " + std::string(kSuffix)) !=
              std::string::npos);
  EXPECT_TRUE(share().share_text(9).starts_with(" I challenge you"));
}

TEST_F(Share, EachTapSharesOneOfTheMessagesDrawnAtRandom) {
  std::set<std::string> drawn;
  for (int i = 0; i < 30; ++i) {
    tap("shareButton");
    engine->step();  // the focus never left: the share is over
  }
  ASSERT_EQ(shares().size(), 30u);
  for (const auto& request : shares()) {
    auto index = std::find_if(kShareMessages.begin(), kShareMessages.end(),
                              [&](std::string_view m) { return request.text.starts_with(m); }) -
                 kShareMessages.begin();
    ASSERT_LT(index, 10) << request.text;
    EXPECT_EQ(request.text, share().share_text(static_cast<std::size_t>(index)));
    drawn.insert(request.text);
  }
  EXPECT_GT(drawn.size(), 3u);
}

TEST_F(Share, TwoTapsInOneFrameMakeOneRequest) {
  auto centre = engine::screen_rect(at("shareButton"))->center();
  for (int i = 0; i < 2; ++i) {
    engine->post_pointer({engine::PointerEvent::Kind::Press, centre, 0});
    engine->post_pointer({engine::PointerEvent::Kind::Release, centre, 0});
  }
  engine->step();
  EXPECT_EQ(shares().size(), 1u);
}

TEST_F(Share, TheButtonIsBusyUntilTheFirstFrameWithFocus) {
  tap("shareButton");
  EXPECT_TRUE(share().isProcessing);
  engine->step();  // the share sheet did not take the focus: free on the frame after
  EXPECT_FALSE(share().isProcessing);

  tap("shareButton");
  set_focus(false);  // the share sheet comes up
  engine->step();
  tap("shareButton");
  EXPECT_EQ(shares().size(), 2u);  // ignored while busy
  EXPECT_TRUE(share().isProcessing);
  set_focus(true);
  engine->step();
  EXPECT_FALSE(share().isProcessing);
  tap("shareButton");
  EXPECT_EQ(shares().size(), 3u);
}

TEST_F(Share, TheRequestIsAnAndroidSendIntentInAChooserOnTheCurrentActivity) {
  tap("shareButton");
  ASSERT_EQ(shares().size(), 1u);
  const std::string text = shares()[0].text;
  auto quoted = [](std::string s) {
    std::string out;
    for (char c : s)
      out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return "\"" + out + "\"";
  };
  EXPECT_THAT(
      handles.bridge->call_lines(),
      ::testing::ElementsAre(
          "new android.content.Intent()",                   //
          "get_static android.content.Intent.ACTION_SEND",  //
          "call #2.setAction(\"android.intent.action.SEND\")", "call #2.setType(\"text/plain\")",
          "get_static android.content.Intent.EXTRA_SUBJECT",
          "call #2.putExtra(\"android.intent.extra.SUBJECT\", \"\")",
          "get_static android.content.Intent.EXTRA_TEXT",
          "call #2.putExtra(\"android.intent.extra.TEXT\", " + quoted(text) + ")",
          "call_static android.content.Intent.createChooser(#2, \"Share your high score\")",
          "current_activity",  //
          "call #1.startActivity(#3)"));
  EXPECT_EQ(shares()[0].chooser_title, "Share your high score");
  EXPECT_EQ(shares()[0].subject, "");
  EXPECT_EQ(handles.bridge->live_objects(), 0u);  // the intents are released
}

TEST_F(Share, WithoutAShareSheetNothingIsCalledAndTheButtonFreesItself) {
  handles.bridge->set_available(false);
  tap("shareButton");
  EXPECT_TRUE(handles.bridge->calls().empty());
  EXPECT_TRUE(share().isProcessing);
  engine->step();
  EXPECT_FALSE(share().isProcessing);
}

// The wait for the focus ends when the map closes; shown again, the button must not stay
// busy for good.
TEST_F(Share, AShareCutShortByTheMapClosingLeavesTheButtonFree) {
  tap("shareButton");
  set_focus(false);
  engine->step();
  map().levelbtnclick(2);  // a lower level: the map closes at once
  set_focus(true);
  engine->step();
  gm().loadhomepage();
  engine->step();
  EXPECT_FALSE(share().isProcessing);
  tap("shareButton");
  EXPECT_EQ(shares().size(), 2u);
}

}  // namespace
}  // namespace game::testing
