// Scroll views: the normalized position moves the content within the viewport.

#include "engine/ui/scroll_rect.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

// A 400 x 400 viewport at (100, 100) holding a list 400 wide and 1200 tall, pinned to the
// viewport's top edge as lists usually are.
class ScrollRectTest : public UiTest {
 protected:
  // Members initialize in declaration order, and each one here uses those above it. `content`
  // comes last because `list()` needs both `view` and `scroll`.
  GameObject& root = canvas("Canvas");
  GameObject& view = element("Levels", root, {100, 100, 400, 400});
  ScrollRect& scroll = view.add_component<ScrollRect>();
  RectTransform& content = list();

  RectTransform& list() {
    auto& rect = engine.create_object("Content", &view).add_component<RectTransform>();
    // Anchored to both top corners, the list takes its width from the viewport, so a size delta of
    // 0 gives 400. With the pivot on its top edge, position 0 lines the two tops up.
    rect.set_anchors({0, 1}, {1, 1});
    rect.set_pivot({0.5f, 1});
    rect.set_size_delta({0, 1200});
    rect.set_anchored_position({0, 0});
    scroll.set_content(rect);
    return rect;
  }
};

TEST_F(ScrollRectTest, VerticalPositionPlacesTheContentBetweenItsEnds) {
  struct Case {
    float position;
    float content_bottom;  // screen y of the list's bottom edge
  };
  // The list can travel 1200 - 400 = 800, so its bottom is at 100 - 800 * position: 0.25 gives 100
  // - 200 = -100.
  const Case cases[] = {{1, -700}, {0, 100}, {0.5f, -300}, {0.25f, -100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    scroll.set_vertical_normalized_position(c.position);

    expect_rect({100, c.content_bottom, 400, 1200}, content.screen_rect());
    EXPECT_NEAR(c.position, scroll.vertical_normalized_position(), 1e-4f);
  }
}

TEST_F(ScrollRectTest, ContentPinnedToTheTopStartsAtTheTop) {
  EXPECT_NEAR(1, scroll.vertical_normalized_position(), 1e-4f);
}

TEST_F(ScrollRectTest, PositionOutsideTheRangeIsClampedToTheNearestEnd) {
  scroll.set_normalized_position({0, -3});
  EXPECT_NEAR(0, scroll.vertical_normalized_position(), 1e-4f);
  scroll.set_normalized_position({0, 7});
  EXPECT_NEAR(1, scroll.vertical_normalized_position(), 1e-4f);
}

TEST_F(ScrollRectTest, AxisAlongWhichTheContentFitsDoesNotScroll) {
  // List and viewport are both 400 wide, which leaves no horizontal range. The request must read
  // back as 0 and leave the vertical place alone.
  scroll.set_horizontal_normalized_position(1);

  EXPECT_EQ(0, scroll.horizontal_normalized_position());
  expect_rect({100, -700, 400, 1200}, content.screen_rect());
}

TEST_F(ScrollRectTest, ScrollingWorksInTheContentsOwnUnitsOnAScaledScreen) {
  device->set_screen_size(2160, 3840);
  scroll.set_vertical_normalized_position(0);

  // Everything doubles on this screen: the viewport's bottom is at 200 and the list is 2400 tall.
  // Position 0 still makes the bottom edges meet.
  expect_rect({200, 200, 800, 2400}, content.screen_rect());
  EXPECT_NEAR(0, scroll.vertical_normalized_position(), 1e-4f);
}

}  // namespace
}  // namespace engine::testing
