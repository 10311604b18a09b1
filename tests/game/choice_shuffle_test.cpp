// The choice buttons' position shuffle, over many showings of a panel, and the click guard
// on the real playing screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/playback/swapbuttons.h"
#include "game_fixture.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

constexpr int kShowings = 3000;

// A hidden panel with buttons at given places; each showing runs the shuffle once.
class Shuffle : public GameTest {
 protected:
  engine::GameObject& panel = engine.create_object("panel");
  swapbuttons* shuffle = nullptr;

  Shuffle() { panel.set_active(false); }

  engine::GameObject& button(const char* name, engine::Vec2 position) {
    auto& b = engine.create_object(name, &panel);
    b.add_component<engine::RectTransform>().set_anchored_position(position);
    return b;
  }
  static engine::Vec2 at(const engine::GameObject& b) {
    return b.get_component<engine::RectTransform>()->anchored_position();
  }
  swapbuttons& add_shuffle() {
    shuffle = &panel.add_component<swapbuttons>();
    return *shuffle;
  }
  void show_again() {
    panel.set_active(false);
    panel.set_active(true);
  }
};

TEST_F(Shuffle, TwoButtonsEachTakeEachPlaceAboutHalfTheTime) {
  auto& a = button("a", {-175, 10});
  auto& b = button("b", {175, -10});
  auto& s = add_shuffle();
  s.btn1 = a;
  s.btn2 = b;

  int a_left = 0;
  for (int n = 0; n < kShowings; ++n) {
    show_again();
    float ax = at(a).x;
    float bx = at(b).x;
    ASSERT_TRUE((ax == -175 && bx == 175) || (ax == 175 && bx == -175)) << ax << " " << bx;
    // Each button keeps its own height.
    ASSERT_EQ(at(a).y, 10);
    ASSERT_EQ(at(b).y, -10);
    if (ax == -175) ++a_left;
  }
  EXPECT_GT(a_left, kShowings * 45 / 100);
  EXPECT_LT(a_left, kShowings * 55 / 100);
}

TEST_F(Shuffle, ThreeButtonsTakeEveryArrangementAboutASixthOfTheTimeOnBtn1sRow) {
  // btn1 gives the row; it is not one of the three here, so the row is visibly its own.
  auto& row = button("row", {0, 40});
  auto& x = button("x", {-350, 0});
  auto& y = button("y", {0, 15});
  auto& z = button("z", {350, -25});
  auto& s = add_shuffle();
  s.is3optn = true;
  s.btn1 = row;
  s.btns1 = x;
  s.btns2 = y;
  s.btns3 = z;

  std::map<std::array<float, 3>, int> arrangements;
  for (int n = 0; n < kShowings; ++n) {
    show_again();
    std::array<float, 3> places{at(x).x, at(y).x, at(z).x};
    std::set<float> distinct(places.begin(), places.end());
    ASSERT_EQ(distinct, (std::set<float>{-350, 0, 350})) << "two buttons on one place";
    for (auto* b : {&x, &y, &z}) ASSERT_EQ(at(*b).y, 40) << b->name();
    ++arrangements[places];
  }
  ASSERT_EQ(arrangements.size(), 6u);
  for (const auto& [places, count] : arrangements) {
    EXPECT_GT(count, kShowings / 6 * 80 / 100) << places[0] << " " << places[1] << " " << places[2];
    EXPECT_LT(count, kShowings / 6 * 120 / 100)
        << places[0] << " " << places[1] << " " << places[2];
  }
  EXPECT_TRUE(s.listno.empty());
}

// The click guard on the playing screen: a wrong tap, the game-over screen, continue, and
// the same part's panel again.
class ClickGuard : public PlayTest {
 protected:
  static engine::Color tint(engine::GameObject& o) {
    return o.get_component<engine::Image>()->color();
  }
  static bool touchable(engine::GameObject& button) {
    return button.child(0).get_component<engine::Image>()->raycast_target();
  }
};

TEST_F(ClickGuard, ATappedButtonIsGreyUntilItsPanelIsShownAgain) {
  constexpr engine::Color kGrey{0.7f, 0.7f, 0.7f, 1};
  launch_at(1);
  ASSERT_TRUE(wait_for_choices());
  auto* shown = panel();
  auto& wrong = shown->child(1);
  auto& right = shown->child(0);
  EXPECT_EQ(tint(wrong), engine::Color::white());
  tap_choice(1);
  EXPECT_EQ(tint(wrong), kGrey);
  EXPECT_EQ(tint(wrong.child(0)), kGrey);
  EXPECT_EQ(tint(right), engine::Color::white());  // only the tapped one
  EXPECT_FALSE(touchable(wrong));                  // the part controller's touch block

  ASSERT_TRUE(wait_until([&] { return active("maincanvas/gameover"); }, 30));
  tap("maincanvas/gameover/panel/continue");
  // The panel is hidden while the part loads again, then shown.
  ASSERT_TRUE(wait_until([&] { return panel() == nullptr; }, 30));
  ASSERT_TRUE(wait_for_choices());
  ASSERT_EQ(panel(), shown);
  EXPECT_EQ(tint(wrong), engine::Color::white());
  EXPECT_EQ(tint(wrong.child(0)), engine::Color::white());
  EXPECT_TRUE(touchable(wrong));
  EXPECT_TRUE(touchable(right));

  // Touchable for real: the tap reaches the guard again.
  tap_choice(1);
  EXPECT_EQ(tint(wrong), kGrey);
}

}  // namespace
}  // namespace game::testing
