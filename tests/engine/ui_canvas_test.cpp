// Canvas scaling to the screen, and the order canvases and their objects draw in.

#include <cmath>

#include "ui_fixture.h"

namespace engine::testing {
namespace {

struct Scaling {
  int screen_width, screen_height;
  // Weight between the two fits: 0 scales by width, 1 by height.
  float match;
  float scale;
  // The screen size divided by the scale, in canvas units. For 1536x2048 fitted by width the scale
  // is 1536 / 1080 = 1.422, and 2048 / 1.422 gives a height of 1440.
  Vec2 canvas_size;
};

TEST_F(UiTest, CanvasScalerFitsTheReferenceResolutionByWidthHeightOrABlend) {
  const Scaling cases[] = {
      {1080, 1920, 0, 1, {1080, 1920}},
      {1080, 1920, 1, 1, {1080, 1920}},
      {1536, 2048, 0, 1536.f / 1080, {1080, 1440}},
      {1536, 2048, 1, 2048.f / 1920, {1440, 1920}},
      // The blend is logarithmic: halfway is the geometric mean of the two fits.
      {1536, 2048, .5f, std::sqrt(1536.f / 1080 * 2048.f / 1920), {1247, 1663}},
  };
  GameObject& root = canvas("Canvas");
  auto& scaler = *root.get_component<CanvasScaler>();
  GameObject& full = element("Full", root, {});
  // Makes the element fill the canvas, so its screen rectangle can stand for that of the canvas
  // itself.
  full.get_component<RectTransform>()->stretch_to_parent();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.screen_width << "x" << c.screen_height << " match " << c.match);
    device->set_screen_size(c.screen_width, c.screen_height);
    scaler.set_match_width_or_height(c.match);

    // No frame runs between the setters and this read, so the scale must already reflect the new
    // screen size and match.
    EXPECT_NEAR(c.scale, root.get_component<Canvas>()->scale_factor(), 1e-4f);
    Vec2 size = root.get_component<Canvas>()->size();
    // A tolerance of one unit, because the blended case lists rounded sizes: its scale is about
    // 1.2317, which gives 1247.1 by 1662.8.
    EXPECT_NEAR(c.canvas_size.x, size.x, 1);
    EXPECT_NEAR(c.canvas_size.y, size.y, 1);
    // The canvas covers the screen whatever its size in canvas units.
    expect_rect({0, 0, float(c.screen_width), float(c.screen_height)}, screen_rect(full));
  }
}

TEST_F(UiTest, CanvasScalerRejectsAnEmptyReferenceResolution) {
  auto& scaler = *canvas("Canvas").get_component<CanvasScaler>();
  scaler.set_reference_resolution({0, 1920});

  // The zero width is refused as a whole and the previous value stays, since a fit by width would
  // divide by it.
  EXPECT_EQ((Vec2{1080, 1920}), scaler.reference_resolution());
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("reference resolution"));
}

std::vector<std::string> drawn(const UiSystem& ui) {
  std::vector<std::string> names;
  // Names come in drawing order, so a later name is painted over an earlier one.
  for (const auto& item : ui.draw_list()) names.push_back(item.graphic->game_object().name());
  return names;
}

TEST_F(UiTest, DrawsCanvasesBySortOrderAndObjectsDepthFirstInSiblingOrder) {
  // Created before Main but with the higher sort order, so the expected list cannot come from
  // creation order.
  GameObject& popup = canvas("Popup", 5);
  GameObject& main = canvas("Main", 0);
  GameObject& back = element("Back", main, {0, 0, 10, 10});
  back.add_component<Image>();
  element("BackChild", back, {}).add_component<Image>();
  element("Front", main, {}).add_component<Image>();
  element("Dialog", popup, {}).add_component<Image>();
  // Two ways to be left out of drawing: here the Image alone is disabled, on the next line the
  // whole object is inactive.
  element("Hidden", main, {}).add_component<Image>().set_enabled(false);
  element("Off", main, {}).add_component<Image>().game_object().set_active(false);

  EXPECT_EQ((std::vector<std::string>{"Back", "BackChild", "Front", "Dialog"}), drawn(engine.ui()));

  // Below Main's 0, so the popup moves to the front of the list. The new order applies to the next
  // draw list without a frame in between.
  popup.get_component<Canvas>()->set_sort_order(-1);
  EXPECT_EQ((std::vector<std::string>{"Dialog", "Back", "BackChild", "Front"}), drawn(engine.ui()));
}

TEST_F(UiTest, NestedCanvasDrawsWithItsParentUnlessItOverridesSorting) {
  GameObject& main = canvas("Main", 0);
  GameObject& overlay = element("Overlay", main, {});
  auto& nested = overlay.add_component<Canvas>();
  // Has no effect until sorting is overridden. Toast is drawn first because Overlay is the earlier
  // sibling of Page, even though 10 is above Main's 0.
  nested.set_sort_order(10);
  element("Toast", overlay, {}).add_component<Image>();
  element("Page", main, {}).add_component<Image>();

  EXPECT_EQ((std::vector<std::string>{"Toast", "Page"}), drawn(engine.ui()));

  nested.set_override_sorting(true);
  EXPECT_EQ((std::vector<std::string>{"Page", "Toast"}), drawn(engine.ui()));
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// Where a root canvas lies on the screen: the screen less the safe-area insets, narrowed
// to the scaler's widest aspect ratio, and the scale that puts the reference inside it.
TEST_F(UiTest, CanvasCoversTheSafeAreaNarrowedToItsWidestAspect) {
  struct Case {
    const char* name;
    int width, height;
    SafeAreaInsets insets;
    // Largest allowed width divided by height, with 0 for no limit. On 1280x720 a limit of 9/16
    // leaves 720 * 9 / 16 = 405 pixels, centred at (1280 - 405) / 2 = 437.5. A narrower screen is
    // left as it is: 1080 / 2400 is 0.45.
    float widest;
    // Expected area in screen pixels, with the insets taken off before the aspect limit applies.
    // Insets of 100 and 60 leave 2240 of 2400 and start the area at y = 60. Where insets overlap,
    // the size stops at 0 instead of turning negative.
    Rect area;
  };
  const Case cases[] = {
      {"portrait, no limit", 1080, 1920, {}, 0, {0, 0, 1080, 1920}},
      {"landscape, no limit", 1280, 720, {}, 0, {0, 0, 1280, 720}},
      {"landscape, a portrait column", 1280, 720, {}, 9.f / 16, {437.5f, 0, 405, 720}},
      {"a tall phone is narrower already", 1080, 2400, {}, 9.f / 16, {0, 0, 1080, 2400}},
      {"a notch and a home bar", 1080, 2400, {0, 100, 0, 60}, 9.f / 16, {0, 60, 1080, 2240}},
      {"insets larger than the screen", 100, 100, {80, 80, 80, 80}, 0, {80, 80, 0, 0}},
  };
  GameObject& root = canvas("Canvas");
  auto& scaler = *root.get_component<CanvasScaler>();
  GameObject& full = element("Full", root, {});
  full.get_component<RectTransform>()->stretch_to_parent();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device->set_screen_size(c.width, c.height);
    device->set_safe_area(c.insets);
    scaler.set_max_aspect_ratio(c.widest);
    frames(1);

    expect_rect(c.area, screen_rect(full));
    // An area without width has no meaningful scale to compare, so the case with oversized insets
    // checks the rectangle alone.
    if (c.area.width > 0) {
      // The reference width always fits a column no wider than the reference's shape.
      const float s = root.get_component<Canvas>()->scale_factor();
      // The scale follows the narrowed area and not the full screen: for the 405-pixel column it
      // is 405 / 1080 = 0.375.
      EXPECT_NEAR(c.area.width / 1080, s, 1e-4f);
    }
  }
}

TEST_F(UiTest, PointersReachButtonsInsideTheColumnAndNothingInTheBarsBesideIt) {
  device->set_screen_size(1280, 720);
  GameObject& root = canvas("Canvas");
  root.get_component<CanvasScaler>()->set_max_aspect_ratio(9.f / 16);
  GameObject& corner = element("corner", root, {0, 0, 200, 200});
  corner.add_component<Image>();
  corner.add_component<Button>().add_listener([this] { clicks.push_back("corner"); });
  frames(1);
  // This point would lie on the button if the canvas began at the screen's edge, so an empty click
  // list shows that input uses the same narrowed area as drawing.
  tap({50, 50});  // the bar to the left of the column
  EXPECT_TRUE(clicks.empty());
  // The column begins at 437.5 and its scale is 0.375, so the 200-unit button covers 75 pixels and
  // a point 30 pixels in from the corner hits it.
  tap({437.5f + 30, 30});
  EXPECT_EQ(std::vector<std::string>{"corner"}, clicks);
}

}  // namespace
}  // namespace engine::testing
