// Every screen fits every window: at phone, tablet and desktop sizes in both orientations
// the playing screen, Settings, the map, the popups and the final screens keep each of
// their buttons inside the window and within a finger's reach (a tap at its centre lands
// on it). Buttons on the map's scrolling content may lie out of view; the rest may not.

#include <ostream>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_system.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

struct Size {
  int width, height;
};
void PrintTo(const Size& size, std::ostream* out) {
  *out << size.width << "x" << size.height;
}

class ScreenFit : public PlayTest, public ::testing::WithParamInterface<Size> {
 protected:
  // Buttons below `screen` that are shown, outside any scrolling content.
  void buttons(engine::GameObject& object, std::vector<engine::GameObject*>& out) {
    if (!object.active_in_hierarchy() || object.get_component<engine::ScrollRect>()) return;
    auto* button = object.get_component<engine::Button>();
    if (button && button->is_active_and_enabled()) out.push_back(&object);
    for (std::size_t i = 0; i < object.child_count(); ++i) buttons(object.child(i), out);
  }

  // Fails for each button of the screen at `path` that lies outside the window or that a
  // tap at its centre does not reach.
  void check(std::string_view path) {
    SCOPED_TRACE(std::string(path));
    engine->step();  // laid out for what is shown
    engine::GameObject* screen = find(path);
    ASSERT_TRUE(screen && screen->active_in_hierarchy());
    const Size size = GetParam();
    std::vector<engine::GameObject*> found;
    buttons(*screen, found);
    EXPECT_FALSE(found.empty());
    for (engine::GameObject* object : found) {
      auto rect = engine::screen_rect(*object);
      ASSERT_TRUE(rect) << object->path();
      EXPECT_GE(rect->x, -0.5f) << object->path();
      EXPECT_GE(rect->y, -0.5f) << object->path();
      EXPECT_LE(rect->x + rect->width, size.width + 0.5f) << object->path();
      EXPECT_LE(rect->y + rect->height, size.height + 0.5f) << object->path();
      engine::GameObject* hit = engine->ui().hit_test(rect->center());
      EXPECT_TRUE(hit && engine::UiSystem::click_receiver(*hit) == object)
          << object->path() << " is covered by " << (hit ? hit->path() : "nothing");
    }
  }

  // Shows a popup of the playing screen, checks it and takes it down again.
  void check_popup(std::string_view path) {
    engine::GameObject* popup = find(path);
    ASSERT_TRUE(popup) << path;
    popup->set_active(true);
    check(path);
    popup->set_active(false);
  }
};

TEST_P(ScreenFit, EveryButtonOfEveryScreenLiesInTheWindowWithinReach) {
  const Size size = GetParam();
  make_engine(size.width, size.height, [](engine::PreferenceStore& p) {
    p.set_int("introplayed", 1);
    for (int n = 2; n <= 20; ++n) p.set_int("set" + std::to_string(n), 1);
  });
  engine->scenes().load_scene(kGameScene);
  engine->step();
  ASSERT_TRUE(wait_for_choices());
  check("maincanvas/s1");
  check("maincanvas/settings");

  tap("maincanvas/settings");
  engine->step();
  check("SettingsCanvas");
  tap("SettingsCanvas/panel/back");
  engine->step();
  ASSERT_FALSE(active("SettingsCanvas"));

  for (const char* popup : {"maincanvas/gameover", "maincanvas/levelsucces",
                            "maincanvas/finalpopup", "maincanvas/nointernetpopup"}) {
    check_popup(popup);
  }
  find("maincanvas/levelsucces")->set_active(true);
  check_popup("maincanvas/levelsucces/RateUspop");
  find("maincanvas/levelsucces")->set_active(false);

  gm().loadhomepage();
  engine->step();
  check("levelselector/parentAd");
  tap("levelselector/parentAd/panel/close");
  check("levelselector");
  check_popup("levelselector/popup");
}

std::string size_name(const ::testing::TestParamInfo<Size>& info) {
  return "w" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreenFit,
                         ::testing::Values(Size{360, 640}, Size{540, 960}, Size{1080, 2400},
                                           Size{1536, 2048}, Size{640, 360}, Size{1280, 720},
                                           Size{2560, 1440}, Size{1440, 2560}),
                         size_name);

}  // namespace
}  // namespace game::testing
