// Level 1 played as a player's hand plays it: every press, move and release goes into
// SDL's event queue at the window position of what is tapped, and reaches the game only
// through the window's pump, the engine's input phase and the UI's hit testing. The map
// is scrolled by a mouse drag and the wheel the same way.

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "game/content/synthetic_content.h"
#include "game/game.h"
#include "game/playback/partctrl.h"
#include "game/state/datamanager.h"
#include "window_fixture.h"

namespace desktop_test {
namespace {

class PlayByPointer : public WindowFixture {
 protected:
  std::vector<std::string> lines;  // the game's log

  void SetUp() override { game::reset_process_state(); }
  void TearDown() override {
    close_engine();
    game::reset_process_state();
  }

  void start(int width, int height,
             const std::function<void(engine::PreferenceStore&)>& seed = {}) {
    open(width, height);
    engine::headless::HeadlessOptions options;
    options.pack_catalog = game::synthetic_pack;
    options.media_folder = "media";
    options.video_files = [](std::string_view url) -> std::optional<engine::VideoClip> {
      if (!url.starts_with("media/")) return std::nullopt;
      return game::synthetic_file(url.substr(6));
    };
    engine::Platform platform = engine::headless::make_headless_platform(options);
    engine::desktop::Window* w = window.get();
    platform.device =
        std::make_unique<engine::desktop::DesktopDevice>([w]() -> std::pair<int, int> {
          return {w->drawable_width(), w->drawable_height()};
        });
    if (seed) seed(*platform.preferences);
    replace_engine(std::move(platform));
    engine().logger().add_listener([this](std::string_view line) { lines.emplace_back(line); });
    game::register_scenes(engine(), game::synthetic_scene_media());
    engine().scenes().load_scene(game::kBootScene);
  }

  // One frame: what SDL holds goes through the pump to the engine, then it is drawn.
  void frame() {
    auto input = window->pump();
    for (const auto& pointer : input.pointers) engine().post_pointer(pointer);
    WindowFixture::frame();
  }

  bool frames_until(const std::function<bool()>& done, double seconds) {
    const double end = engine().time() + seconds;
    while (!done()) {
      if (engine().time() > end) return false;
      frame();
    }
    return true;
  }

  bool active(std::string_view path) {
    auto* o = engine().find(path);
    return o && o->active_in_hierarchy();
  }

  // Window units (y down) of a point on the engine's screen (y up).
  SDL_Point to_window(engine::Vec2 p) const {
    return {static_cast<int>(p.x), window->drawable_height() - static_cast<int>(p.y)};
  }

  void push_mouse(Uint32 type, SDL_Point at) {
    SDL_Event event{};
    event.type = type;
    const Uint32 id = SDL_GetWindowID(window->sdl_window());
    if (type == SDL_MOUSEMOTION) {
      event.motion.windowID = id;
      event.motion.x = at.x;
      event.motion.y = at.y;
      event.motion.state = SDL_BUTTON_LMASK;
    } else {
      event.button.windowID = id;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.button.x = at.x;
      event.button.y = at.y;
    }
    SDL_PushEvent(&event);
  }

  // A click at the centre of the object at `path`, as the mouse gives it.
  void click(std::string_view path) {
    auto* object = engine().find(path);
    ASSERT_TRUE(object) << path;
    auto rect = engine::screen_rect(*object);
    ASSERT_TRUE(rect) << path;
    const SDL_Point at = to_window(rect->center());
    push_mouse(SDL_MOUSEMOTION, at);
    push_mouse(SDL_MOUSEBUTTONDOWN, at);
    frame();
    push_mouse(SDL_MOUSEBUTTONUP, at);
    frame();
  }

  void push_wheel(SDL_Point at, float clicks) {
    push_mouse(SDL_MOUSEMOTION, at);
    SDL_WarpMouseInWindow(window->sdl_window(), at.x, at.y);
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(window->sdl_window());
    event.wheel.y = static_cast<Sint32>(clicks);
    event.wheel.preciseY = clicks;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
  }

  // A mouse drag from `from` by `by` window units (y down) over `steps` frames.
  void drag(SDL_Point from, SDL_Point by, int steps) {
    push_mouse(SDL_MOUSEMOTION, from);
    push_mouse(SDL_MOUSEBUTTONDOWN, from);
    frame();
    SDL_Point at = from;
    for (int i = 1; i <= steps; ++i) {
      at = {from.x + by.x * i / steps, from.y + by.y * i / steps};
      push_mouse(SDL_MOUSEMOTION, at);
      frame();
    }
    push_mouse(SDL_MOUSEBUTTONUP, at);
    frame();
  }

  // The right choice of the panel on screen (its picture), clicked.
  void click_right_choice() {
    auto* part = engine().find("videocanvas/partctrl")->get_component<game::partctrl>();
    engine::GameObject* panel = part->s1->active_in_hierarchy() ? part->s1.get() : part->s2.get();
    click(panel->child(0).child(0).path());
  }
};

TEST_F(PlayByPointer, LevelOneFromTheIntroToTheSuccessScreen) {
  start(270, 480);
  ASSERT_TRUE(frames_until([&] { return active("videocanvas/intro/introcontrol"); }, 10));
  click("videocanvas/intro/introcontrol");
  for (int part = 1; part <= 3; ++part) {
    SCOPED_TRACE(part);
    ASSERT_TRUE(
        frames_until([&] { return active("maincanvas/s1") || active("maincanvas/s2"); }, 60));
    // The choices take taps once they have come in.
    frames_until([] { return false; }, 1);
    click_right_choice();
    // The right clip plays, then the next part starts (or, after the third, the success
    // screen comes up).
    const std::string next = "Startlevel level 1 part " + std::to_string(part + 1);
    ASSERT_TRUE(frames_until(
        [&] {
          return active("maincanvas/levelsucces") ||
                 std::find(lines.begin(), lines.end(), next) != lines.end();
        },
        90));
  }
  ASSERT_TRUE(frames_until([&] { return active("maincanvas/levelsucces"); }, 120));
  EXPECT_EQ(game::Datamanager::Highestlevel, 2);
}

TEST_F(PlayByPointer, TheMapScrollsUnderTheWheelAndADragAndLevelTwentyIsPicked) {
  start(270, 480, [](engine::PreferenceStore& p) {
    p.set_int("introplayed", 1);
    p.set_int("currentlevel", 3);
    p.set_int("Highestlevel", 20);
    for (int n = 2; n <= 20; ++n) p.set_int("set" + std::to_string(n), 1);
  });
  ASSERT_TRUE(frames_until(
      [&] { return active("maincanvas/home") && !active("maincanvas/lodingbar"); }, 20));
  click("maincanvas/home");
  ASSERT_TRUE(active("levelselector"));
  click("levelselector/parentAd/panel/close");
  auto* scroll = engine().find("levelselector/sr")->get_component<engine::ScrollRect>();
  const float opened = scroll->vertical_normalized_position();

  const SDL_Point middle{135, 240};
  push_wheel(middle, 3);
  frame();
  const float wheeled = scroll->vertical_normalized_position();
  EXPECT_GT(wheeled, opened);

  // Dragged down from level 3's button: the map moves, the level does not start.
  auto level3 = engine::screen_rect(*engine().find("levelselector/sr/content/level3"));
  ASSERT_TRUE(level3);
  const std::size_t starts = std::count_if(
      lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Startlevel"); });
  drag(to_window(level3->center()), {0, 200}, 40);  // slow: hardly a glide
  frames_until([&] { return !scroll->moving(); }, 5);
  EXPECT_GT(scroll->vertical_normalized_position(), wheeled);
  EXPECT_FALSE(active("levelselector/Blocker"));
  for (int i = 0; i < 4 && !engine::screen_rect(*engine().find("levelselector/sr/content/level20"))
                                ->contains({135, 240});
       ++i) {
    drag(middle, {0, 200}, 40);
    frames_until([&] { return !scroll->moving(); }, 5);
  }
  click("levelselector/sr/content/level20");
  ASSERT_TRUE(frames_until(
      [&] {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
                 return l.starts_with("Startlevel level 20 part 1");
               }) > 0;
      },
      10));
  EXPECT_EQ(starts + 1, static_cast<std::size_t>(std::count_if(
                            lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("Startlevel"); })));
}

}  // namespace
}  // namespace desktop_test
