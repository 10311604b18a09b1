/*
 * Checks how scenes and prefabs are built by callbacks and how one scene gives way to another.
 * Each builder creates its objects and wires handles between them before awake runs. An
 * asynchronous load advances with engine steps and replaces the old scene on its last one, sparing
 * objects marked to be kept; a prefab is built and awoken within the call.
 */
#include <gmock/gmock.h>

#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

// Wires a reference in its builder and reads it in awake: builders finish before hooks.
struct Wired : Component {
  Ref<GameObject> target;
  bool saw_target = false;
  void awake() override { saw_target = static_cast<bool>(target); }
};

class Scenes : public EngineTest {
 protected:
  void SetUp() override {
    engine.scenes().register_scene("Boot", [this](Engine& e) {
      e.create_object("boot").add_component<HookRecorder>(journal, "boot");
      auto& keeper = e.create_object("keeper");
      keeper.add_component<HookRecorder>(journal, "keeper");
      e.dont_destroy_on_load(keeper);
    });
    engine.scenes().register_scene("Game", [this](Engine& e) {
      auto& w = e.create_object("wired").add_component<Wired>();
      // The target is created after the component that refers to it, so awake would miss it if
      // hooks ran as soon as a component was added.
      w.target = e.create_object("target");
      e.create_object("game").add_component<HookRecorder>(journal, "game");
    });
  }
};

TEST_F(Scenes, AsyncLoadReportsProgressThenReplacesTheSceneKeepingKeptObjects) {
  ASSERT_TRUE(engine.scenes().load_scene("Boot"));
  engine.scenes().set_load_frames(4);
  auto load = engine.scenes().load_scene_async("Game");
  ASSERT_TRUE(load);
  std::vector<float> progress;
  while (!load->done()) {
    // The old scene stays until the load is done, so boot is found before each step, including the
    // one that replaces it.
    EXPECT_NE(engine.find("boot"), nullptr);
    engine.step();
    progress.push_back(load->progress());
  }
  // With four load frames, each step adds 1/4 to the progress.
  EXPECT_THAT(progress, ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));
  EXPECT_EQ(engine.scenes().active_scene(), "Game");
  EXPECT_EQ(engine.find("boot"), nullptr);
  EXPECT_NE(engine.find("keeper"), nullptr);
  EXPECT_TRUE(engine.find("wired")->get_component<Wired>()->saw_target);
  EXPECT_THAT(journal, ::testing::IsSupersetOf({"boot:destroy", "game:awake"}));
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "keeper:destroy"), 0);
}

TEST_F(Scenes, UnknownSceneIsRefusedWithALogLine) {
  std::vector<std::string> lines;
  engine.logger().add_listener([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_FALSE(engine.scenes().load_scene_async("Nope"));
  EXPECT_THAT(lines, ElementsAre("no scene named 'Nope' is registered"));
}

TEST_F(Scenes, InstantiateBuildsAFreshSubtreeAndRunsHooksWhenComplete) {
  auto& parent = engine.create_object("canvas");
  Prefab prefab{
      "Settings", [this](GameObject& root) {
        auto& w = root.add_component<Wired>();
        w.target = root.engine().create_object("close", &root);
        root.engine().create_object("panel", &root).add_component<HookRecorder>(journal, "panel");
      }};
  auto& first = engine.instantiate(prefab, &parent);
  auto& second = engine.instantiate(prefab, &parent);
  EXPECT_NE(&first, &second);
  EXPECT_EQ(parent.child_count(), 2u);
  EXPECT_TRUE(first.get_component<Wired>()->saw_target);
  EXPECT_EQ(second.find("close")->parent(), &second);
  // No step is run: both builds awake and enable their panel inside instantiate.
  EXPECT_THAT(journal, ElementsAre("panel:awake", "panel:enable", "panel:awake", "panel:enable"));
}

}  // namespace
}  // namespace engine::testing
