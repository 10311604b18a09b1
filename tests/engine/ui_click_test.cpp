// Pointer clicks: hit testing the topmost raycast target and delivering the click to the
// nearest click handlers on it and its parents.

#include "engine/ui/click_handler.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

// A click handler beside a button, as a click sound would be; notes "sound:<object>".
class ClickNote final : public Component, public ClickHandler {
 public:
  explicit ClickNote(std::vector<std::string>& clicks) : clicks_(clicks) {}
  void on_pointer_click() override { clicks_.push_back("sound:" + game_object().name()); }

 private:
  // Refers to the fixture's list, which is declared before the engine and so outlives the
  // components the engine holds.
  std::vector<std::string>& clicks_;
};

// On the default 1080 x 1920 screen the canvas scale is 1, so the rectangles given to elements
// directly under the root and the points tapped share the same numbers.
class ClickTest : public UiTest {
 protected:
  GameObject& root = canvas("Canvas");
  using Clicks = std::vector<std::string>;
};

TEST_F(ClickTest, LaterSiblingOnTopReceivesTheClick) {
  button("Under", root, {0, 0, 100, 100});
  button("Over", root, {50, 50, 100, 100});

  // Over spans 50 to 150 on both axes, so this point lies in both buttons and the next one in
  // Under alone.
  tap({75, 75});
  tap({25, 25});

  EXPECT_EQ((Clicks{"Over", "Under"}), clicks);
}

TEST_F(ClickTest, HigherSortOrderCanvasReceivesTheClickWhateverTheSceneOrder) {
  GameObject& popup = canvas("Popup", 2);
  button("Close", popup, {0, 0, 100, 100});
  button("Play", root, {0, 0, 100, 100});

  tap({50, 50});
  // The root canvas was created first, so by creation order Popup would still be on top; the lower
  // sort order alone sends the second tap to Play.
  popup.get_component<Canvas>()->set_sort_order(-1);
  tap({50, 50});

  EXPECT_EQ((Clicks{"Close", "Play"}), clicks);
}

TEST_F(ClickTest, RaycastTargetWithoutHandlerBlocksTheClickBeneathIt) {
  button("Play", root, {0, 0, 100, 100});
  auto& shade = element("Shade", root, {0, 0, 1080, 1920}).add_component<Image>();
  element("Caption", root, {0, 0, 100, 100}).add_component<Text>();  // not a target

  tap({50, 50});
  EXPECT_TRUE(clicks.empty());

  // With the shade out of the way the tap also passes through Caption, which is drawn above Play
  // but is not a raycast target.
  shade.set_raycast_target(false);
  tap({50, 50});
  EXPECT_EQ((Clicks{"Play"}), clicks);
}

TEST_F(ClickTest, NonInteractableButtonSwallowsTheClickWithoutCallingListeners) {
  button("Under", root, {0, 0, 100, 100});
  Button& locked = button("Locked", root, {0, 0, 100, 100});
  locked.set_interactable(false);
  locked.game_object().add_component<ClickNote>(clicks);

  // The locked button still receives the click and drops it, while the other handler on the same
  // object runs. Under gets nothing, as the click does not fall through.
  tap({50, 50});
  EXPECT_EQ((Clicks{"sound:Locked"}), clicks);

  locked.set_interactable(true);
  tap({50, 50});
  EXPECT_EQ((Clicks{"sound:Locked", "Locked", "sound:Locked"}), clicks);
}

TEST_F(ClickTest, InactiveObjectsAndDisabledComponentsAreIgnored) {
  button("Under", root, {0, 0, 100, 100});
  Button& over = button("Over", root, {0, 0, 100, 100});
  GameObject& object = over.game_object();

  object.set_active(false);
  tap({50, 50});
  EXPECT_EQ((Clicks{"Under"}), clicks);

  object.set_active(true);
  object.get_component<Image>()->set_enabled(false);  // no longer a target
  tap({50, 50});
  EXPECT_EQ((Clicks{"Under", "Under"}), clicks);

  object.get_component<Image>()->set_enabled(true);
  over.set_enabled(false);  // a target with no enabled handler: blocks
  tap({50, 50});
  EXPECT_EQ((Clicks{"Under", "Under"}), clicks);
}

TEST_F(ClickTest, ParentButtonAndItsClickHandlersReceiveAClickOnAChildImage) {
  GameObject& card = element("Card", root, {0, 0, 200, 200});
  card.add_component<Button>().add_listener([this] { clicks.push_back("Card"); });
  card.add_component<ClickNote>(clicks);
  element("Picture", card, {10, 10, 50, 50}).add_component<Image>();

  // Picture has no handler of its own, so the click climbs to Card and reaches both handlers there
  // in the order they were added.
  tap({20, 20});
  tap({150, 150});  // on the card but on no target

  EXPECT_EQ((Clicks{"Card", "sound:Card"}), clicks);
}

TEST_F(ClickTest, ReleaseAwayFromThePressedReceiverGivesNoClick) {
  button("Left", root, {0, 0, 100, 100});
  button("Right", root, {200, 0, 100, 100});
  GameObject& card = element("Card", root, {0, 500, 300, 100});
  card.add_component<Button>().add_listener([this] { clicks.push_back("Card"); });
  element("A", card, {0, 0, 100, 100}).add_component<Image>();
  element("B", card, {200, 0, 100, 100}).add_component<Image>();

  press({50, 50});
  release({50, 900});  // empty space
  press({50, 50});
  release({250, 50});  // another button
  EXPECT_TRUE(clicks.empty());

  // Card starts at y 500, so this press lands on A and the release on B. Both resolve to Card as
  // receiver, and it is the receivers that must match, not the images hit.
  press({50, 550});
  release({250, 550});  // another target of the same receiver
  EXPECT_EQ((Clicks{"Card"}), clicks);
}

TEST_F(ClickTest, WithMultiTouchOffOnlyTheFirstPointerClicks) {
  button("Play", root, {0, 0, 100, 100});

  engine.ui().set_multi_touch(false);
  // With multi-touch off a tap from pointer 1 is ignored even though no other pointer is down.
  tap({50, 50}, 1);
  EXPECT_TRUE(clicks.empty());
  tap({50, 50}, 0);
  EXPECT_EQ((Clicks{"Play"}), clicks);

  engine.ui().set_multi_touch(true);
  tap({50, 50}, 1);
  EXPECT_EQ((Clicks{"Play", "Play"}), clicks);
}

TEST_F(ClickTest, PointerEventsPostedToTheEngineClickInTheNextFrame) {
  button("Play", root, {0, 0, 100, 100});

  // Posted events wait for the next step, unlike dispatch, which acts at once. A press and release
  // in the same frame still make a click.
  engine.post_pointer({PointerEvent::Kind::Press, {50, 50}, 0});
  engine.post_pointer({PointerEvent::Kind::Release, {50, 50}, 0});
  EXPECT_TRUE(clicks.empty());
  frames(1);

  EXPECT_EQ((Clicks{"Play"}), clicks);
}

TEST_F(ClickTest, ScreenRectangleCentreTapsTheObjectOnAScaledScreen) {
  device->set_screen_size(1536, 2048);
  Button& play = button("Play", root, {100, 100, 200, 80});

  auto rect = screen_rect(play.game_object());
  ASSERT_TRUE(rect.has_value());
  // The scale is 1536 / 1080 = 1.422, so the button's canvas centre (200, 140) is near (284, 199)
  // on screen. Tapping (200, 140) unconverted would miss: 140 / 1.422 is about 98, below the
  // button's lower edge at 100.
  tap(rect->center());

  EXPECT_EQ((Clicks{"Play"}), clicks);
}

}  // namespace
}  // namespace engine::testing
