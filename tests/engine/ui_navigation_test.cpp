// Keys and controllers: the focus moves between the buttons a tap could reach, Submit
// presses the focused one, Back the topmost back button.

#include "ui_fixture.h"

namespace engine::testing {
namespace {

using Kind = NavigationEvent::Kind;

// A screen of four buttons in a 2 x 2 grid, and a popup over it with its own OK.
class NavigationTest : public UiTest {
 protected:
  GameObject& screen = canvas("Screen");
  Button& top_left = button("top_left", screen, {100, 1200, 300, 150});
  Button& top_right = button("top_right", screen, {680, 1200, 300, 150});
  Button& low_left = button("low_left", screen, {100, 400, 300, 150});
  Button& back = button("back", screen, {680, 400, 300, 150});
  GameObject& popup = canvas("Popup", 5);
  GameObject& dimmer = element("Dimmer", popup, {0, 0, 1080, 1920});
  Button& ok = button("ok", dimmer, {390, 900, 300, 150});

  NavigationTest() {
    dimmer.add_component<Image>();
    back.set_back(true);
    ok.set_back(true);
    popup.set_active(false);
    frames(1);
  }

  void navigate(Kind kind) { engine.ui().navigate({kind}); }
  GameObject* focused() { return engine.ui().focused(); }
};

TEST_F(NavigationTest, ArrowsMoveTheFocusToTheNearestButtonThatWay) {
  navigate(Kind::Down);  // no focus yet: the first in reading order
  EXPECT_EQ(&top_left.game_object(), focused());
  struct Step {
    Kind key;
    const Button* lands;
  };
  const Step steps[] = {{Kind::Right, &top_right},   {Kind::Down, &back},
                        {Kind::Left, &low_left},     {Kind::Left, &low_left},
                        {Kind::Up, &top_left},       {Kind::Next, &top_right},
                        {Kind::Previous, &top_left}, {Kind::Previous, &back}};
  for (const auto& step : steps) {
    navigate(step.key);
    EXPECT_EQ(&step.lands->game_object(), focused()) << static_cast<int>(step.key);
  }
  EXPECT_TRUE(engine.ui().highlighted(back.game_object()));
}

TEST_F(NavigationTest, SubmitPressesTheFocusedButtonOnceItHasTheFocus) {
  navigate(Kind::Submit);  // shows the focus first
  EXPECT_TRUE(clicks.empty());
  navigate(Kind::Right);
  engine.ui().post(NavigationEvent{Kind::Submit});
  frames(1);
  EXPECT_EQ(std::vector<std::string>{"top_right"}, clicks);
}

TEST_F(NavigationTest, BackPressesTheTopmostReachableBackButton) {
  navigate(Kind::Back);
  EXPECT_EQ(std::vector<std::string>{"back"}, clicks);

  popup.set_active(true);
  frames(1);
  navigate(Kind::Back);
  EXPECT_EQ((std::vector<std::string>{"back", "ok"}), clicks);
}

TEST_F(NavigationTest, APopupsDimmerKeepsTheFocusOffTheScreenBeneath) {
  navigate(Kind::Next);
  popup.set_active(true);
  frames(1);
  navigate(Kind::Submit);  // the focused button is under the dimmer
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(&ok.game_object(), focused());
  navigate(Kind::Down);
  EXPECT_EQ(&ok.game_object(), focused());
}

}  // namespace
}  // namespace engine::testing
