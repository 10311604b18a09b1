// The boot scene: frame pacing, the 3-second pause, the "Game" scene load with its
// progress bar, and the spinner.

#include <vector>

#include "engine/ui/image.h"
#include "game/flow/loadgame.h"
#include "game/flow/loading_circle.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

// The constructor registers both scenes before loading "Boot", so the loader finds "Game" when its
// pause is over. The tests then only step frames.
class BootLoaderTest : public GameTest {
 protected:
  // These references turn false once their object is destroyed, which is how the tests notice that
  // the boot scene has gone.
  engine::Ref<loadgame> loader;
  engine::Ref<engine::Image> bar;

  BootLoaderTest() {
    engine.scenes().register_scene("Boot", [this](engine::Engine& e) {
      auto& image = e.create_object("loadingBar").add_component<engine::Image>();
      // A fill that is neither empty nor full shows whether the loader touches the bar during its
      // pause.
      image.set_fill_amount(0.25f);
      bar = image;
      auto& component = e.create_object("loadgame").add_component<loadgame>();
      component.loadingBar = image;
      loader = component;
    });
    engine.scenes().register_scene("Game", [](engine::Engine& e) { e.create_object("gm"); });
    engine.scenes().load_scene("Boot");
  }
};

TEST_F(BootLoaderTest, StartTurnsVsyncOffAndAsksForNineHundredNinetyNineFrames) {
  frames(1);

  EXPECT_FALSE(headless.application->vsync());
  EXPECT_EQ(999, headless.application->target_frame_rate());
}

TEST_F(BootLoaderTest, BarKeepsTheSceneFillForThreeSecondsThenFollowsTheLoad) {
  // Started in the first frame, the loader waits 3 s from there.
  for (engine.step(); engine.time() < 3.0; engine.step()) {
    ASSERT_EQ(nullptr, loader->asyncOperation) << "at " << engine.time();
    ASSERT_EQ(0.25f, bar->fill_amount()) << "at " << engine.time();
  }
  while (!loader->asyncOperation) engine.step();
  ASSERT_EQ("Game", loader->asyncOperation->scene());

  // Each frame's update shows the progress the load had reached by the previous frame.
  std::vector<float> shown;
  // Progress is read after one step and compared with the bar after the next, because the bar runs
  // one frame behind the load.
  float reached = loader->asyncOperation->progress();
  for (int frame = 0; frame < 120 && loader; ++frame) {
    engine.step();
    // The step may have replaced the boot scene, and the loader with it, so this check must come
    // before the bar and the operation are read.
    if (!loader) break;
    EXPECT_EQ(reached, bar->fill_amount());
    shown.push_back(bar->fill_amount());
    reached = loader->asyncOperation->progress();
  }
  // With fewer than two samples the loop below would compare nothing and pass.
  ASSERT_GE(shown.size(), 2u);
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LT(shown[i - 1], shown[i]);
}

TEST_F(BootLoaderTest, GameSceneReplacesTheBootScene) {
  // Five seconds cover the 3-second pause and leave two for the load.
  run_for(5);

  EXPECT_EQ("Game", engine.scenes().active_scene());
  EXPECT_NE(nullptr, engine.find("gm"));
  EXPECT_EQ(nullptr, engine.find("loadgame"));
  EXPECT_FALSE(loader);
}

using SpinnerTest = GameTest;

TEST_F(SpinnerTest, TurnsBySpeedDegreesPerSecondOfSimulatedTime) {
  struct Case {
    float speed;
    double seconds;
    float turned;
  };
  // The expected turn is speed times seconds, sign included: -180 * 0.5 = -90.
  const Case cases[] = {{0, 1, 0}, {90, 1, 90}, {-180, 0.5, -90}, {90, 2, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speed << " deg/s for " << c.seconds << " s");
    auto& spinner = engine.create_object("spinner");
    spinner.add_component<LoadingCircle>().speed = c.speed;

    run_for(c.seconds);

    EXPECT_NEAR(c.turned, spinner.transform().local_rotation_z, 0.01f);
    // Each case starts from a new, unturned spinner, and the old one doesn't go on turning beside
    // it.
    spinner.destroy();
  }
}

}  // namespace
}  // namespace game::testing
