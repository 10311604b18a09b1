// The layout pass and the draw list after the scene has settled: each frame places only
// what changed and the draw list is kept between changes, so every kind of change must
// reach them, deep in the tree and within the frame it is made in.

#include "ui_fixture.h"

namespace engine::testing {
namespace {

class LayoutChangesTest : public UiTest {
 public:
  GameObject& root = canvas("Canvas");
  // A 400 x 400 panel at the screen's centre, with a 50 x 50 corner piece pinned to its
  // top-right corner.
  GameObject& panel = centred("Panel", root, {400, 400});
  GameObject& corner = pinned_top_right("Corner", panel);

  GameObject& centred(std::string name, GameObject& parent, Vec2 size) {
    GameObject& object = engine.create_object(std::move(name), &parent);
    object.add_component<RectTransform>().set_size_delta(size);
    object.add_component<Image>();
    return object;
  }
  GameObject& pinned_top_right(std::string name, GameObject& parent) {
    GameObject& object = engine.create_object(std::move(name), &parent);
    auto& rect = object.add_component<RectTransform>();
    rect.set_anchors({1, 1}, {1, 1});
    rect.set_pivot({1, 1});
    rect.set_size_delta({50, 50});
    object.add_component<Image>();
    return object;
  }
  using UiTest::canvas;
  std::vector<std::string> drawn() {
    std::vector<std::string> names;
    for (const auto& item : engine.ui().draw_list()) {
      names.push_back(item.graphic->game_object().name());
    }
    return names;
  }
};

TEST_F(LayoutChangesTest, ChildTransformsFollowAParentResizedAfterTheLayoutSettled) {
  frames(3);
  EXPECT_EQ((Vec3{740, 1160, 0}), corner.world_position());

  panel.get_component<RectTransform>()->set_size_delta({600, 200});
  frames(1);
  EXPECT_EQ((Vec3{840, 1060, 0}), corner.world_position());

  // Deeper: a piece under the corner follows a resize of the panel two levels up.
  GameObject& dot = pinned_top_right("Dot", corner);
  dot.get_component<RectTransform>()->set_size_delta({10, 10});
  frames(2);
  panel.get_component<RectTransform>()->set_size_delta({200, 200});
  frames(1);
  EXPECT_EQ((Vec3{640, 1060, 0}), dot.world_position());
}

TEST_F(LayoutChangesTest, TransformWrittenLaterIsTakenOverAndKeptByLaterPasses) {
  frames(3);
  corner.set_world_position({100, 200, 0});  // a tween's write, deep in the tree
  frames(2);

  EXPECT_EQ((Vec3{100, 200, 0}), corner.world_position());
  expect_rect({50, 150, 50, 50}, screen_rect(corner));
  expect_rect({50, 150, 50, 50}, engine.ui().draw_list().back().screen);
}

TEST_F(LayoutChangesTest, AScreenResizeAfterTheLayoutSettledMovesEverything) {
  frames(3);
  device->set_screen_size(1080, 2400);
  frames(1);
  EXPECT_EQ((Vec3{740, 1400, 0}), corner.world_position());
}

// Each change reaches the draw list and hit testing at once, without waiting for a frame.
struct DrawCase {
  const char* what;
  void (*change)(LayoutChangesTest&);
  std::vector<std::string> drawn;
  Vec2 tap;         // a point to hit test after the change
  const char* hit;  // the name of the object hit there
};

class DrawListChangeTest : public LayoutChangesTest,
                           public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawListChangeTest, TheDrawListAndHitTestingFollowTheChangeWithinTheFrame) {
  const DrawCase& c = GetParam();
  frames(3);
  EXPECT_EQ((std::vector<std::string>{"Panel", "Corner"}), drawn());
  c.change(*this);
  EXPECT_EQ(c.drawn, drawn());
  GameObject* hit = engine.ui().hit_test(c.tap);
  EXPECT_EQ(std::string(c.hit), hit ? hit->name() : "nothing");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DrawListChangeTest,
    ::testing::Values(
        DrawCase{"nothing", [](LayoutChangesTest&) {}, {"Panel", "Corner"}, {715, 1135}, "Corner"},
        DrawCase{"hidden",
                 [](LayoutChangesTest& test) { test.corner.set_active(false); },
                 {"Panel"},
                 {715, 1135},
                 "Panel"},
        DrawCase{
            "image_disabled",
            [](LayoutChangesTest& test) { test.corner.get_component<Image>()->set_enabled(false); },
            {"Panel"},
            {715, 1135},
            "Panel"},
        DrawCase{"moved",
                 [](LayoutChangesTest& test) {
                   test.corner.get_component<RectTransform>()->set_anchored_position({-300, 0});
                 },
                 {"Panel", "Corner"},
                 {415, 1135},
                 "Corner"},
        DrawCase{"parent_resized",
                 [](LayoutChangesTest& test) {
                   test.panel.get_component<RectTransform>()->set_size_delta({800, 400});
                 },
                 {"Panel", "Corner"},
                 {915, 1135},
                 "Corner"},
        DrawCase{"destroyed",
                 [](LayoutChangesTest& test) { test.corner.destroy(); },
                 {"Panel"},
                 {715, 1135},
                 "Panel"},
        DrawCase{"moved_to_the_canvas",
                 [](LayoutChangesTest& test) { test.corner.set_parent(&test.root); },
                 {"Panel", "Corner"},
                 {1055, 1895},
                 "Corner"},
        DrawCase{"canvas_on_top",
                 [](LayoutChangesTest& test) {
                   GameObject& top = test.canvas("Top", 5);
                   test.centred("Cover", top, {1080, 1920});
                 },
                 {"Panel", "Corner", "Cover"},
                 {715, 1135},
                 "Cover"}),
    [](const ::testing::TestParamInfo<DrawCase>& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace engine::testing
