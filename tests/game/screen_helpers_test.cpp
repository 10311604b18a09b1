// Small screen helpers: opening a screen from a template, closing popups, late animations,
// self-hiding messages, fitting a panel to its background, and the intro's control.

#include <functional>
#include <string>

#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/flow/closeinfo.h"
#include "game/flow/destoytext.h"
#include "game/flow/enableanimation.h"
#include "game/flow/gamemanager.h"
#include "game/flow/intro_vid_ctrl.h"
#include "game/flow/make_object_false.h"
#include "game/flow/scale_down_tab.h"
#include "game/flow/spwan_canvas.h"
#include "game/screens/levelsucces.h"
#include "game/state/datamanager.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

// Builds small scenes by hand, adds one helper component to each, then advances the engine frame
// by frame and reads the result back from the objects. Timing tests measure engine time rather
// than wall time, with this constant as the length of one frame and as their tolerance. The shared
// base supplies a canvas, sized panels and a wait for an object to hide itself. References and
// settings are assigned after a component is added but before the frame or call that uses them,
// and that order must be kept.
constexpr double kFrame = 1.0 / 60;

class ScreenHelpersTest : public GameTest {
 protected:
  // Initialised by calling make_canvas() while the fixture is constructed, which works because the
  // engine belongs to the base class and already exists by then.
  engine::GameObject& canvas = make_canvas();

  engine::GameObject& make_canvas() {
    auto& object = engine.create_object("canvas");
    object.add_component<engine::Canvas>();
    object.add_component<engine::CanvasScaler>();
    return object;
  }
  // Every panel is 800 wide, so the scaling cases differ in height alone.
  engine::RectTransform& panel(std::string name, engine::GameObject& parent, float height) {
    auto& rect =
        engine.create_object(std::move(name), &parent).add_component<engine::RectTransform>();
    rect.set_size_delta({800, height});
    return rect;
  }
  // Steps until `object` is hidden; the seconds that took, or -1 after 20 s.
  double seconds_until_hidden(const engine::GameObject& object) {
    double from = engine.time();
    while (object.active_self()) {
      if (engine.time() - from > 20) return -1;
      engine.step();
    }
    return engine.time() - from;
  }
};

// --- ScaleDownTab -----------------------------------------------------------------------

TEST_F(ScreenHelpersTest, ScaleDownTabShrinksAPanelTallerThanItsBackgroundOnly) {
  struct Case {
    float h_bg;
    float h_own;
    float buffer;
    float scale;
  };
  // The expected scale is h_bg / h_own - buffer when the panel is taller: 900 / 1000 - 0.05 =
  // 0.85. In the last case 100 / 1000 - 0.5 = -0.4, which is held at 0.
  const Case cases[] = {
      {900, 1000, 0.05f, 0.85f},  // fits, less the margin
      {500, 1000, 0, 0.5f},
      {1000, 1000, 0.05f, 0.7f},  // as tall: left alone
      {1200, 1000, 0.05f, 0.7f},
      {100, 1000, 0.5f, 0},  // a margin past the fit shrinks to nothing, never flips
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.h_bg << " / " << c.h_own << " - " << c.buffer);
    auto& bg = panel("bg", canvas, c.h_bg);
    auto& own = panel("tab", bg.game_object(), c.h_own);
    // No case computes 0.7, so finding it afterwards proves the panel was left alone; a start of 1
    // would not tell that apart from a reset.
    own.set_local_scale({0.7f, 0.7f, 1});
    auto& tab = own.game_object().add_component<ScaleDownTab>();
    tab.bg = bg;
    tab.buffer = c.buffer;

    frames(1);

    EXPECT_NEAR(c.scale, own.local_scale().x, 1e-5f);
    EXPECT_NEAR(c.scale, own.local_scale().y, 1e-5f);
    EXPECT_EQ(1.0f, own.local_scale().z);
    // The cases share one canvas, so each removes its own background, the parent of its tab,
    // before the next begins.
    bg.game_object().destroy();
  }
}

TEST_F(ScreenHelpersTest, ScaleDownTabGivesItsCanvasTheMainCamera) {
  auto& camera = engine.create_object("Main Camera");
  auto& bg = panel("bg", canvas, 1000);
  auto& tab = panel("tab", bg.game_object(), 500).game_object().add_component<ScaleDownTab>();
  tab.bg = bg;
  tab.canvas = engine::Ref(canvas.get_component<engine::Canvas>());
  tab.main_camera = camera;

  frames(1);

  EXPECT_EQ(engine::Ref<engine::GameObject>(camera), tab.canvas->world_camera());
}

// --- Self-hiding messages ---------------------------------------------------------------

struct MessageCase {
  const char* name;
  double delay;
  // Hides the component's type, so one loop can run the same checks on each kind of message.
  std::function<void(engine::GameObject&)> add;
};

const MessageCase kMessages[] = {
    {"closeinfo", 1, [](engine::GameObject& o) { o.add_component<closeinfo>(); }},
    {"destoytext", 4, [](engine::GameObject& o) { o.add_component<destoytext>(); }},
};

TEST_F(ScreenHelpersTest, MessageHidesItselfItsDelayAfterBeingShown) {
  for (const auto& c : kMessages) {
    SCOPED_TRACE(c.name);
    auto& message = engine.create_object(c.name);
    // Hidden before the component is added, then left so for 30 frames, about half a second. A
    // delay counted from the adding instead of the showing would end closeinfo after roughly 0.5 s
    // and fail the lower bound.
    message.set_active(false);
    c.add(message);
    frames(30);

    message.set_active(true);
    double hidden_after = seconds_until_hidden(message);

    // The tiny slack absorbs rounding in the summed frame times; the upper bound allows for the
    // hide landing on the first frame at or after the delay.
    EXPECT_GE(hidden_after, c.delay - 1e-9);
    EXPECT_LT(hidden_after, c.delay + kFrame);
  }
}

// The delayed hide is not cancelled when the message is hidden early: shown again before
// it falls due, the message is hidden by the earlier call, and each later show gets its
// own hide.
TEST_F(ScreenHelpersTest, MessageHiddenEarlyAndShownAgainIsHiddenByTheEarlierCall) {
  for (const auto& c : kMessages) {
    SCOPED_TRACE(c.name);
    auto& message = engine.create_object(c.name);
    c.add(message);  // shown now
    // With a delay of 4: shown at 0, hidden at 2, shown again at 3, and hidden at 4 by the first
    // call, 1 s after the second show.
    run_for(c.delay * 0.5);
    message.set_active(false);
    run_for(c.delay * 0.25);

    message.set_active(true);
    double hidden_after = seconds_until_hidden(message);

    EXPECT_NEAR(c.delay * 0.25, hidden_after, kFrame);
    // In the same example the second show's hide falls due at 7, and this wait lasts until 8.
    // Without it, that call would cut the third show short.
    run_for(c.delay);  // the second show's hide falls due while hidden
    message.set_active(true);
    EXPECT_NEAR(c.delay, seconds_until_hidden(message), kFrame);
  }
}

// --- enableanimation, IntroVidCtrl ------------------------------------------------------

TEST_F(ScreenHelpersTest, AnimationStartsItsStartTimeAfterEachShow) {
  auto& screen = engine.create_object("screen");
  screen.set_active(false);
  auto& animator = screen.add_component<engine::Animator>();
  animator.add_state("show", {1.0, false, {}, {}});
  screen.add_component<enableanimation>().starttime = 0.5f;

  for (int show = 0; show < 2; ++show) {
    SCOPED_TRACE(show);
    screen.set_active(true);
    // On the second pass the animator was left enabled by the first, so this checks that showing
    // the screen switches it off again at once, before any frame runs.
    EXPECT_FALSE(animator.enabled());
    // Stops one frame short of the start time, so the single frame after it must be the one that
    // enables the animator.
    run_for(0.5 - kFrame);
    EXPECT_FALSE(animator.enabled());
    frames(1);
    EXPECT_TRUE(animator.enabled());
    screen.set_active(false);
    frames(10);
  }
}

TEST_F(ScreenHelpersTest, IntroShowsItsControlThreeSecondsAfterItIsShown) {
  auto& intro = engine.create_object("intro");
  auto& control = engine.create_object("introcontrol", &intro);
  control.set_active(false);
  // The component is handed no reference to the control and has to find it in the scene, so the
  // control is created first.
  intro.add_component<IntroVidCtrl>();

  run_for(3 - kFrame);
  EXPECT_FALSE(control.active_self());
  frames(1);
  EXPECT_TRUE(control.active_self());
}

// --- SpwanCanvas, MakeObjectFalse -------------------------------------------------------

TEST_F(ScreenHelpersTest, SpawnCanvasMakesAFreshCopyFillingItsParentEachCall) {
  auto& opener = engine.create_object("opener").add_component<SpwanCanvas>();
  // A template is a name and a function that builds onto the new root. The offsets and scale are
  // deliberately not neutral, so the checks below show that SpawnCanvas resets them after
  // building.
  opener.canvas = {"SettingsCanvas", [](engine::GameObject& root) {
                     auto& rect = root.add_component<engine::RectTransform>();
                     rect.set_anchors({0, 0}, {1, 1});
                     rect.set_offset_min({30, 40});
                     rect.set_offset_max({-50, -60});
                     rect.set_local_scale({2, 2, 1});
                     root.engine().create_object("panel", &root);
                   }};

  engine::GameObject* first = opener.SpawnCanvas();
  engine::GameObject* second = opener.SpawnCanvas();

  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  for (auto* copy : {first, second}) {
    EXPECT_EQ(nullptr, copy->parent());
    // One child each shows that the template was built once per copy, not a second time into the
    // first.
    EXPECT_EQ(1u, copy->child_count());
    auto* rect = copy->get_component<engine::RectTransform>();
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ((engine::Vec2{0, 0}), rect->offset_min());
    EXPECT_EQ((engine::Vec2{0, 0}), rect->offset_max());
    EXPECT_EQ((engine::Vec3{1, 1, 1}), rect->local_scale());
    EXPECT_EQ((engine::Vec3{0, 0, 0}), rect->local_position());
  }
}

TEST_F(ScreenHelpersTest, SpawnCanvasWithoutATemplateOpensNothing) {
  auto& opener = engine.create_object("opener").add_component<SpwanCanvas>();
  // Counted after the opener is created, so any difference would come from SpawnCanvas.
  auto roots = engine.roots().size();

  EXPECT_EQ(nullptr, opener.SpawnCanvas());
  EXPECT_EQ(roots, engine.roots().size());
  EXPECT_FALSE(lines.empty());
}

TEST_F(ScreenHelpersTest, ClosingAPopupFreesTheSuccessButtonsAndHidesIt) {
  auto& screen = engine.create_object("levelsucces");
  screen.set_active(false);
  auto& success = screen.add_component<Levelsucces>();
  success.Retry = engine.create_object("Retry", &screen).add_component<engine::Button>();
  success.Next = engine.create_object("Next", &screen).add_component<engine::Button>();
  success.Retry->set_interactable(false);
  success.Next->set_interactable(false);
  auto& gm = engine.create_object("gamemanager").add_component<gamemanager>();
  gm.Ls = success;
  // The close button is given only the popup; the success buttons are linked through this static
  // pointer and the manager's Ls, so both must be set before ObjFalse().
  Datamanager::gm = gm;
  auto& popup = engine.create_object("RateUspop");
  auto& close = engine.create_object("close", &popup).add_component<MakeObjectFalse>();
  close.gameobjecttorFalse = popup;

  // No frame runs after this call, so the buttons must be freed and the popup hidden before it
  // returns.
  close.ObjFalse();

  EXPECT_TRUE(success.Retry->interactable());
  EXPECT_TRUE(success.Next->interactable());
  EXPECT_FALSE(popup.active_self());
}

}  // namespace
}  // namespace game::testing
