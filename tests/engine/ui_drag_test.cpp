// Scroll views under a pointer: drags with their rubber band and glide, the wheel, and
// presses that turn into drags instead of clicks.

#include <cmath>

#include "engine/ui/scroll_rect.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

// A full-screen view over a list 1080 wide and 6000 tall, its bottom edge at the screen's
// bottom (position 0), with a button low on it.
class DragTest : public UiTest {
 protected:
  GameObject& root = canvas("Canvas");
  GameObject& view = element("View", root, {0, 0, 1080, 1920});
  ScrollRect& scroll = view.add_component<ScrollRect>();
  GameObject& list = element("List", view, {0, 0, 1080, 6000});
  Button& level = button("level", list, {400, 300, 280, 200});

  DragTest() {
    list.add_component<Image>();  // the list's background catches presses
    scroll.set_horizontal(false);
    scroll.set_content(Ref(list.get_component<RectTransform>()));
    frames(1);
  }

  float bottom() const { return list.get_component<RectTransform>()->screen_rect()->y; }

  void move(Vec2 at, int pointer = 0) {
    engine.ui().dispatch({PointerEvent::Kind::Move, at, pointer});
  }
  // A finger drag from `from` by `by`, in `steps` frames, released or not.
  void drag(Vec2 from, Vec2 by, int steps, bool let_go = true) {
    press(from);
    for (int i = 1; i <= steps; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(steps);
      move({from.x + by.x * t, from.y + by.y * t});
      frames(1);
    }
    if (let_go) release({from.x + by.x, from.y + by.y});
  }
};

TEST_F(DragTest, ContentFollowsTheFingerAndAPressThatDragsClicksNothing) {
  drag({540, 400}, {0, 600}, 10, false);
  // Up past the list's bottom end: a rubber band, far less than the finger moved.
  EXPECT_GT(bottom(), 0);
  EXPECT_LT(bottom(), 300);
  release({540, 1000});
  frames(60);
  EXPECT_NEAR(0, bottom(), 0.5f);  // sprung back

  drag({540, 1000}, {0, -600}, 10, false);  // down, towards the top of the list
  EXPECT_NEAR(-600, bottom(), 0.5f);
  drag({540, 400}, {0, 600}, 10, false);  // back, started on the level button (moved down)
  EXPECT_NEAR(0, bottom(), 0.5f);
  EXPECT_FALSE(engine.ui().pressed(level.game_object()));
  release({540, 1000});
  EXPECT_TRUE(clicks.empty());
}

TEST_F(DragTest, AMoveWithinTheThresholdStillClicks) {
  press({540, 400});
  move({543, 404});
  EXPECT_TRUE(engine.ui().pressed(level.game_object()));
  release({543, 404});
  EXPECT_EQ(std::vector<std::string>{"level"}, clicks);
  EXPECT_EQ(0, bottom());
}

TEST_F(DragTest, AFlingGlidesOnSlowingDownAndStopsAtTheFarEnd) {
  drag({540, 1600}, {0, -400}, 4);  // 100 px a frame: 6000 px/s
  float after_release = -bottom();
  frames(10);
  float later = -bottom();
  EXPECT_GT(later, after_release + 100);
  float speed = std::fabs(scroll.velocity().y);
  frames(10);
  EXPECT_LT(std::fabs(scroll.velocity().y), speed);  // slowing down

  drag({540, 1800}, {0, -1500}, 3);  // hard enough to run past the top
  frames(600);
  EXPECT_FALSE(scroll.moving());
  EXPECT_NEAR(1, scroll.vertical_normalized_position(), 1e-3f);
}

TEST_F(DragTest, ClampedContentStopsAtItsEndsWhileDragged) {
  scroll.set_movement(ScrollRect::Movement::Clamped);
  drag({540, 400}, {0, 600}, 5);
  EXPECT_EQ(0, bottom());
  drag({540, 1800}, {0, -1700}, 2);
  frames(600);
  EXPECT_NEAR(1, scroll.vertical_normalized_position(), 1e-4f);
}

TEST_F(DragTest, TheWheelScrollsTheViewUnderThePointerWithinItsEnds) {
  auto wheel = [&](float notches) {
    engine.ui().dispatch({PointerEvent::Kind::Scroll, {540, 960}, 0, {0, notches}});
  };
  wheel(2);  // away from the player: further up the list, the content moves down
  EXPECT_NEAR(-300, bottom(), 0.01f);
  wheel(-1);
  EXPECT_NEAR(-150, bottom(), 0.01f);
  wheel(-10);
  EXPECT_EQ(0, bottom());
  wheel(1000);
  EXPECT_NEAR(1, scroll.vertical_normalized_position(), 1e-4f);
}

TEST_F(DragTest, ADragAcrossTheOnlyAxisThatScrollsStaysAPress) {
  press({540, 400});
  move({740, 405});
  frames(1);
  EXPECT_EQ(0, bottom());
  EXPECT_FALSE(scroll.dragging());
}

TEST_F(DragTest, ACancelledDragEndsWithoutAClick) {
  drag({540, 1400}, {0, -1000}, 3, false);
  engine.ui().dispatch({PointerEvent::Kind::Cancel, {540, 400}, 0});
  EXPECT_FALSE(scroll.dragging());
  tap({540, 400});  // the button moved down with the list: nothing at its old place
  EXPECT_TRUE(clicks.empty());
}

TEST_F(DragTest, HoveringMarksTheReceiverUnderTheMouse) {
  move({540, 400});
  EXPECT_TRUE(engine.ui().highlighted(level.game_object()));
  move({540, 1400});
  EXPECT_FALSE(engine.ui().highlighted(level.game_object()));
}

}  // namespace
}  // namespace engine::testing
