// The game scene's looks as data: every text takes a size of the type scale (a text left
// at the engine's default size was drawn a few pixels high), and the icon buttons carry
// their icons.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/flow/spwan_canvas.h"
#include "game/scenes/ui_builder.h"
#include "game_scene_fixture.h"

namespace game::testing {
namespace {

std::string path_of(const engine::GameObject& object) {
  std::string path = object.name();
  for (const auto* o = object.parent(); o; o = o->parent()) path = o->name() + "/" + path;
  return path;
}

void collect(engine::GameObject& object, std::vector<engine::GameObject*>& out) {
  out.push_back(&object);
  for (std::size_t i = 0; i < object.child_count(); ++i) collect(object.child(i), out);
}

class SceneLooks : public GameSceneTest {
 protected:
  std::vector<engine::GameObject*> everything() const {
    std::vector<engine::GameObject*> all;
    for (auto* root : engine->roots()) collect(*root, all);
    return all;
  }
};

TEST_F(SceneLooks, EveryTextIsAtLeastTheSmallSizeOfTheTypeScale) {
  launch_game();
  // The settings screen is made from its template when opened: open it too.
  find("maincanvas/settings")->get_component<SpwanCanvas>()->SpawnCanvas();
  engine->step();
  int texts = 0;
  for (auto* object : everything()) {
    const auto* text = object->get_component<engine::Text>();
    if (!text) continue;
    ++texts;
    EXPECT_GE(text->font_size(), ui::type::kSmall) << path_of(*object);
  }
  EXPECT_GT(texts, 30);
}

TEST_F(SceneLooks, TheScreensRoundButtonsShowTheirIcons) {
  launch_game();
  const struct {
    const char* path;
    engine::Icon icon;
  } cases[] = {{"maincanvas/settings/icon", engine::Icon::Settings},
               {"maincanvas/home/icon", engine::Icon::Home},
               {"levelselector/shareButton/icon", engine::Icon::Share},
               {"maincanvas/succes1/tick/icon", engine::Icon::Tick},
               {"maincanvas/succes1/cross/icon", engine::Icon::Cross},
               {"maincanvas/s1/right/mark/icon", engine::Icon::Tick},
               {"maincanvas/s1/wrong/mark/icon", engine::Icon::Cross},
               {"levelselector/sr/content/lockimg2/icon", engine::Icon::Lock},
               {"levelselector/sr/content/starimg1", engine::Icon::Star}};
  for (const auto& c : cases) {
    auto* object = find(c.path);
    ASSERT_NE(object, nullptr) << c.path;
    EXPECT_EQ(object->get_component<engine::Image>()->icon(), c.icon) << c.path;
  }
}

// An icon with a label beside it takes the pill's left end; an icon alone sits in the
// middle (the success screen's replay and home pills drew it at the left, empty room
// to its right).
TEST_F(SceneLooks, APillsIconIsCentredWhenItHasNoLabel) {
  launch_game();
  const struct {
    const char* pill;
    bool centred;
  } cases[] = {{"maincanvas/levelsucces/panel/Retry", true},
               {"maincanvas/levelsucces/panel/Home", true},
               {"maincanvas/levelsucces/panel/Next", false}};
  for (const auto& c : cases) {
    auto* pill = find(c.pill);
    auto* icon = find(std::string(c.pill) + "/icon");
    ASSERT_TRUE(pill && icon) << c.pill;
    const auto outer = pill->get_component<engine::RectTransform>()->canvas_rect();
    const auto inner = icon->get_component<engine::RectTransform>()->canvas_rect();
    ASSERT_TRUE(outer && inner) << c.pill;
    EXPECT_NEAR(inner->center().y, outer->center().y, 0.01f) << c.pill;
    if (c.centred) {
      EXPECT_NEAR(inner->center().x, outer->center().x, 0.01f) << c.pill;
    } else {
      EXPECT_LT(inner->x + inner->width, outer->center().x) << c.pill;
    }
  }
}

}  // namespace
}  // namespace game::testing
