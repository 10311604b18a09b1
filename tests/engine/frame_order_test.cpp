/*
 * Checks that one engine step runs its phases in a fixed order. A button click, a component's
 * first update, a task, a delayed call, a scene load, a video's loop point and a tween are all set
 * up to fall due in the same 0.1 s frame. Each callback adds its phase's name to one shared
 * journal, so the order of the names is the order of the phases.
 */
#include <gmock/gmock.h>

#include "backends/headless/headless_platform.h"
#include "engine/engine.h"
#include "engine/media/video_player.h"
#include "engine/task.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace engine::testing {
using namespace engine::headless;
namespace {

// Everything set up before the first frame falls due in it, so one frame shows the order
// of its phases.
class FrameOrder : public ::testing::Test {
 protected:
  std::vector<std::string> journal;
  Engine engine{make_headless_platform({}), std::make_unique<FixedClock>(0.1)};

  void note(const char* phase) { journal.emplace_back(phase); }
};

struct Recorder : Component {
  // Must be set before the first step, since start() calls it and calling an empty std::function
  // throws.
  std::function<void(const char*)> note;
  void start() override { note("start"); }
  void update() override { note("update"); }
};

TEST_F(FrameOrder, PhasesRunInTheDocumentedOrder) {
  auto noter = [this](const char* phase) { note(phase); };

  // Input: a button under the pointer, pressed and released before the frame.
  auto& canvas = engine.create_object("canvas");
  canvas.add_component<RectTransform>();
  canvas.add_component<Canvas>();
  canvas.add_component<CanvasScaler>();
  auto& button = engine.create_object("button", &canvas);
  button.add_component<RectTransform>().stretch_to_parent();
  button.add_component<Image>();
  button.add_component<Button>().add_listener([this] { note("input"); });
  Vec2 centre = screen_rect(button)->center();
  engine.post_pointer({PointerEvent::Kind::Press, centre, 0});
  engine.post_pointer({PointerEvent::Kind::Release, centre, 0});

  auto& host = engine.create_object("host").add_component<Recorder>();
  host.note = noter;
  // The noter is passed as a parameter because a coroutine keeps its parameters in its own frame,
  // while captures would die with the temporary closure.
  host.start_task([](std::function<void(const char*)> note) -> Task {
    co_await seconds(0.1);
    note("task");
  }(noter));
  host.invoke("call", 0, [this] { note("delayed call"); });

  engine.scenes().set_load_frames(1);
  engine.scenes().register_scene("Next", [this](Engine&) { note("scene"); });
  engine.scenes().load_scene_async("Next");

  auto& player = engine.create_object("video").add_component<VideoPlayer>();
  // The scene phase comes before the media and tween phases, so the player and the mover are kept
  // through the load to reach theirs.
  engine.dont_destroy_on_load(player.game_object());
  // One frame at 20 per second lasts 0.05 s, so the loop point falls within the 0.1 s step.
  player.clip = std::make_shared<VideoClip>(VideoClip{"one frame", 20, 1, {}});
  player.add_loop_point_handler([this](VideoPlayer&) { note("media"); });
  player.play();

  auto& mover = engine.create_object("mover");
  engine.dont_destroy_on_load(mover);
  engine.platform().tweener->move_to(mover, {1, 0, 0}, 0.1, [this] { note("tween"); });

  engine.step();
  EXPECT_THAT(journal, ::testing::ElementsAre("input", "start", "update", "task", "delayed call",
                                              "scene", "media", "tween"));
}

}  // namespace
}  // namespace engine::testing
