// Rectangle layout: anchors, pivot, offsets, scale, and the Transform kept in step.

#include "ui_fixture.h"

namespace engine::testing {
namespace {

// Checks that anchors, pivot, offsets and scale yield the right rectangle, and that the rectangle
// and the object's Transform follow each other in both directions. Elements hang under one root
// canvas, whose scale turns canvas units into screen pixels; y grows upwards from the lower-left
// corner. Many checks read a rectangle straight after a setter, so layout must be current on read,
// while some screen changes are followed by a frame first.
class RectLayoutTest : public UiTest {
 protected:
  GameObject& root = canvas("Canvas");
};

// Size is the anchor span times the parent's size plus the size delta; the pivot point sits at the
// pivot's fraction of that span, moved by the anchored position. Scale then grows the rectangle
// about that point. For the stretched inset case the width is 1080 - 100 = 980 and the pivot point
// x is 540, so the left edge is 540 - 490 = 50.
struct Placement {
  const char* what;
  Vec2 anchor_min, anchor_max, pivot, anchored, size_delta;
  Vec2 scale;
  Rect expected;  // canvas units on the 1080 x 1920 reference screen
};

TEST_F(RectLayoutTest, PlacesElementsByAnchorsPivotOffsetsAndScale) {
  const Placement cases[] = {
      {"point anchor at the centre",
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {100, 100},
       {1, 1},
       {490, 910, 100, 100}},
      {"point anchor at the lower-left",
       {0, 0},
       {0, 0},
       {0, 0},
       {10, 20},
       {30, 40},
       {1, 1},
       {10, 20, 30, 40}},
      {"point anchor at the upper-right",
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -20},
       {30, 40},
       {1, 1},
       {1040, 1860, 30, 40}},
      {"off-centre pivot",
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {0, 0},
       {100, 200},
       {1, 1},
       {540, 960, 100, 200}},
      {"stretched, inset by the size delta",
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {0, 0},
       {-100, -200},
       {1, 1},
       {50, 100, 980, 1720}},
      {"stretched across the middle",
       {0, .5f},
       {1, .5f},
       {.5f, 0},
       {0, 100},
       {0, 50},
       {1, 1},
       {0, 1060, 1080, 50}},
      {"anchors spanning the middle half",
       {.25f, .25f},
       {.75f, .75f},
       {0, 1},
       {0, 0},
       {0, 0},
       {1, 1},
       {270, 480, 540, 960}},
      {"scaled up about a centred pivot",
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {100, 100},
       {2, 2},
       {440, 860, 200, 200}},
      {"scaled down about a corner pivot",
       {0, 0},
       {0, 0},
       {0, 0},
       {100, 100},
       {100, 100},
       {.5f, .5f},
       {100, 100, 50, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& rect = engine.create_object(c.what, &root).add_component<RectTransform>();
    rect.set_anchors(c.anchor_min, c.anchor_max);
    rect.set_pivot(c.pivot);
    rect.set_anchored_position(c.anchored);
    rect.set_size_delta(c.size_delta);
    rect.set_local_scale({c.scale.x, c.scale.y, 1});
    expect_rect(c.expected, rect.canvas_rect());
    expect_rect(c.expected, rect.screen_rect());  // scale factor 1 on the reference screen
  }
}

TEST_F(RectLayoutTest, ParentScaleAppliesToChildrenAboutTheParentsPivot) {
  auto& parent = engine.create_object("Panel", &root).add_component<RectTransform>();
  parent.set_size_delta({200, 200});
  parent.set_local_scale({2, 2, 1});
  // The parent keeps its default anchors and pivot, both centred, so doubling 200 x 200 about
  // (540, 960) puts its corner at (340, 760). The child's offset of 10 doubles too, giving 340 +
  // 20 = 360 and 760 + 20 = 780, with its size going from 50 to 100.
  GameObject& child = element("Icon", parent.game_object(), {10, 10, 50, 50});

  expect_rect({340, 760, 400, 400}, parent.canvas_rect());
  expect_rect({360, 780, 100, 100}, screen_rect(child));
}

TEST_F(RectLayoutTest, ObjectWithoutRectTransformSharesItsParentsRectangle) {
  GameObject& panel = element("Panel", root, {100, 200, 300, 400});
  // Group has no rectangle of its own and passes Panel's on, so Fill stretches to Panel and not to
  // the canvas.
  GameObject& group = engine.create_object("Group", &panel);
  auto& fill = engine.create_object("Fill", &group).add_component<RectTransform>();
  fill.stretch_to_parent();

  expect_rect({100, 200, 300, 400}, screen_rect(group));
  expect_rect({100, 200, 300, 400}, fill.screen_rect());
}

// The minimum offset runs from the lower anchor to the lower-left corner, the maximum from the
// upper anchor to the upper-right corner. In the first case the left edge is 540 - 50 = 490 and
// the right edge 540 + 150 = 690, hence a width of 200.
struct Offsets {
  const char* what;
  Vec2 anchor_min, anchor_max, pivot;
  Vec2 offset_min, offset_max;
  Rect expected;
};

TEST_F(RectLayoutTest, OffsetsReadBackAsWrittenAndPlaceTheCornersFromTheAnchors) {
  const Offsets cases[] = {
      {"point anchor, uneven pivot",
       {.5f, .5f},
       {.5f, .5f},
       {.3f, .7f},
       {-50, -20},
       {150, 80},
       {490, 940, 200, 100}},
      {"stretched, centred pivot",
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {10, 20},
       {-30, -40},
       {10, 20, 1040, 1860}},
      {"stretched, corner pivot",
       {0, 0},
       {1, 1},
       {1, 0},
       {0, 100},
       {0, -100},
       {0, 100, 1080, 1720}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& rect = engine.create_object(c.what, &root).add_component<RectTransform>();
    rect.set_anchors(c.anchor_min, c.anchor_max);
    rect.set_pivot(c.pivot);
    rect.set_offset_min(c.offset_min);
    // Writing the maximum resizes the element and must leave the opposite corner where the line
    // before put it. With a pivot such as (.3, .7) that means adjusting the anchored position
    // along with the size.
    rect.set_offset_max(c.offset_max);
    EXPECT_NEAR(c.offset_min.x, rect.offset_min().x, 1e-3f);
    EXPECT_NEAR(c.offset_min.y, rect.offset_min().y, 1e-3f);
    EXPECT_NEAR(c.offset_max.x, rect.offset_max().x, 1e-3f);
    EXPECT_NEAR(c.offset_max.y, rect.offset_max().y, 1e-3f);
    expect_rect(c.expected, rect.canvas_rect());
  }
}

TEST_F(RectLayoutTest, LocalPositionIsThePivotRelativeToTheParentsPivot) {
  GameObject& object = element("Badge", root, {0, 0, 50, 50});
  auto& rect = *object.get_component<RectTransform>();

  // The canvas' pivot is its centre; the anchors are its lower-left corner.
  rect.set_local_position({-500, -900, 3});

  // The canvas centre is (540, 960), so the pivot lands at 540 - 500 = 40 and 960 - 900 = 60 from
  // the lower-left anchor. The depth of 3 has no place in the anchored position, yet it survives
  // the later write to it.
  EXPECT_EQ((Vec2{40, 60}), rect.anchored_position());
  EXPECT_EQ((Vec3{-500, -900, 3}), object.transform().local_position);
  expect_rect({40, 60, 50, 50}, rect.canvas_rect());
  rect.set_anchored_position({10, 10});
  EXPECT_EQ((Vec3{-530, -950, 3}), rect.local_position());
}

TEST_F(RectLayoutTest, PositionWrittenIntoTheTransformByATweenMovesTheElement) {
  GameObject& object = element("Hand", root, {0, 0, 50, 50});

  object.set_world_position({100, 200, 0});  // what a tween does, in screen pixels

  expect_rect({100, 200, 50, 50}, screen_rect(object));
  // The write is taken over into the anchored position, so later layout keeps it. The numbers
  // agree because anchors and pivot are at the lower-left and the scale is 1.
  EXPECT_EQ((Vec2{100, 200}), object.get_component<RectTransform>()->anchored_position());
}

TEST_F(RectLayoutTest, WorldPositionsOfUiObjectsAreScreenPixelsOnAScaledCanvas) {
  device->set_screen_size(2160, 3840);
  GameObject& object = element("Star", root, {10, 20, 50, 50});
  frames(1);  // the canvas follows the new screen size

  // The scale is 2160 / 1080 = 2, which doubles the position and the screen size but leaves the
  // canvas rectangle in its own units.
  EXPECT_EQ((Vec3{20, 40, 0}), object.world_position());
  expect_rect({20, 40, 100, 100}, screen_rect(object));
  expect_rect({10, 20, 50, 50}, object.get_component<RectTransform>()->canvas_rect());
}

TEST_F(RectLayoutTest, CornerAnchoredElementFollowsItsCornerWhenTheScreenChanges) {
  auto& rect = engine.create_object("Back", &root).add_component<RectTransform>();
  rect.set_anchors({0, 1}, {0, 1});
  rect.set_pivot({0, 1});
  rect.set_size_delta({100, 100});
  rect.set_anchored_position({20, -20});
  frames(1);

  device->set_screen_size(1080, 2400);
  frames(1);

  // The width is unchanged, so the scale stays 1 and the canvas grows to 2400 high. The top edge
  // is 2400 - 20 = 2380 and the lower edge 2280.
  expect_rect({20, 2280, 100, 100}, rect.screen_rect());
  EXPECT_EQ((Vec2{20, -20}), rect.anchored_position());
}

TEST_F(RectLayoutTest, AnElementHiddenWhileTheScreenChangedFollowsItOnceShown) {
  auto& panel = engine.create_object("Panel", &root);
  auto& rect = panel.add_component<RectTransform>();
  rect.set_anchors({0, 1}, {0, 1});
  rect.set_pivot({0, 1});
  rect.set_size_delta({100, 100});
  rect.set_anchored_position({20, -20});
  frames(1);
  panel.set_active(false);

  device->set_screen_size(1080, 2400);
  frames(1);
  // No frame follows, so both reads below must bring the element up to date themselves. Its pivot
  // is the top-left corner, which is why the world position is 2380 while the rectangle starts at
  // 2280.
  panel.set_active(true);

  expect_rect({20, 2280, 100, 100}, rect.screen_rect());
  EXPECT_EQ((Vec3{20, 2380, 0}), panel.world_position());
}

TEST_F(RectLayoutTest, ObjectsOutsideAnEnabledCanvasHaveNoScreenRectangle) {
  GameObject& loose = engine.create_object("Loose");
  loose.add_component<RectTransform>();
  GameObject& inside = element("Inside", root, {0, 0, 10, 10});
  // Disabling the canvas leaves Inside active and still parented, yet it has no rectangle, just
  // like Loose, which has no canvas above it.
  root.get_component<Canvas>()->set_enabled(false);

  EXPECT_FALSE(screen_rect(loose).has_value());
  EXPECT_FALSE(screen_rect(inside).has_value());
}

}  // namespace
}  // namespace engine::testing
