// The engine's null seams: what a platform leaves empty is filled, and each stand-in lets
// the caller go on as documented in engine/platform/null_platform.h.

#include "engine/platform/null_platform.h"

#include <gmock/gmock.h>

#include "engine/engine.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GivenNetwork final : public Network {
 public:
  Reachability reachability() const override { return Reachability::Carrier; }
};

TEST(NullSeams, EveryEmptySeamIsFilledAndAGivenOneKept) {
  Platform platform;
  auto network = std::make_unique<GivenNetwork>();
  // The raw pointer is taken before the unique_ptr is moved away. Both moves hand over ownership
  // and leave the object in place, so its address still identifies it inside the engine.
  Network* given = network.get();
  platform.network = std::move(network);
  Engine engine(std::move(platform));
  auto& p = engine.platform();
  EXPECT_EQ(p.network.get(), given);
  // Ten names for ten empty members. "network" is missing because it was given, and ElementsAre
  // fixes the order as well as the contents.
  EXPECT_THAT(engine.null_seams(),
              ElementsAre("preferences", "device", "application", "bridge", "analytics",
                          "attribution", "push", "packs", "tweener", "video"));
  for (bool filled : {!!p.preferences, !!p.device, !!p.application, !!p.bridge, !!p.analytics,
                      !!p.attribution, !!p.push, !!p.packs, !!p.tweener, !!p.video}) {
    EXPECT_TRUE(filled);
  }
  EXPECT_THAT(fill_empty_seams(p), IsEmpty());  // nothing left to fill
}

class NullPlatform : public ::testing::Test {
 protected:
  Engine engine{Platform{}};
  Platform& p = engine.platform();
};

TEST_F(NullPlatform, PreferencesLastForTheRunWithTheirTypes) {
  p.preferences->set_int("level", 3);
  p.preferences->set_string("name", "fen");
  EXPECT_EQ(p.preferences->get_int("level"), 3);
  EXPECT_EQ(p.preferences->get_float("level"), std::nullopt);  // another type: absent
  EXPECT_TRUE(p.preferences->has("name"));
  p.preferences->remove("name");
  EXPECT_FALSE(p.preferences->has("name"));
}

TEST_F(NullPlatform, ReportsTheLeastCapablePlatform) {
  EXPECT_EQ(p.network->reachability(), Reachability::None);
  EXPECT_EQ(p.device->screen_width(), 0);
  EXPECT_EQ(p.device->screen_height(), 0);
  p.device->set_sleep_timeout(kSleepNever);
  p.device->set_multi_touch(false);
  p.device->vibrate();
  EXPECT_EQ(p.device->sleep_timeout(), kSleepNever);
  EXPECT_FALSE(p.device->multi_touch());
  EXPECT_TRUE(p.application->has_focus());
  EXPECT_EQ(p.application->media_folder(), "");
  p.application->set_target_frame_rate(60);
  EXPECT_EQ(p.application->target_frame_rate(), 60);
  p.application->open_url("https://example.org");
  EXPECT_FALSE(p.bridge->has_class("android.content.Intent"));
  // With no such class on the bridge, the static call still returns a value, and that value holds
  // no object.
  EXPECT_FALSE(object_of(p.bridge->call_static("android.content.Intent", "createChooser", {})));
  // Nothing is compared from here on; the calls just have to return.
  p.analytics->log_event("level_start");
  p.attribution->track_event("purchase", {{"level", "3"}});
  p.push->set_listener(nullptr);
}

TEST_F(NullPlatform, EveryPackRetrievalEndsAtOnceWithNotFound) {
  auto request = p.packs->retrieve("set2");
  ASSERT_NE(request, nullptr);
  // No step has run since retrieve, so the request was already finished when handed out: non-null,
  // with an error and a null pack.
  EXPECT_TRUE(request->done());
  EXPECT_EQ(request->error(), PackError::NotFound);
  EXPECT_EQ(request->pack(), nullptr);
}

TEST_F(NullPlatform, MovesEndAtTheNextAdvanceAtTheirTargets) {
  auto& mover = engine.create_object("mover");
  auto& target = engine.create_object("target");
  auto& gone = engine.create_object("gone");
  std::vector<std::string> done;
  p.tweener->move_to(mover, {5, 0, 0}, 10, [&] { done.emplace_back("to"); });
  p.tweener->move_onto(gone, target, 10, [&] { done.emplace_back("gone"); });
  engine.destroy(gone);  // dropped without its action
  target.transform().local_position = {0, 7, 0};
  engine.step();
  // One step is enough although each move was given 10, and the move of the destroyed object adds
  // nothing to done.
  EXPECT_FLOAT_EQ(mover.world_position().x, 5);
  EXPECT_THAT(done, ElementsAre("to"));

  // The target stands at y 7 when the move is made and at 9 when it ends; the mover arrives at 9.
  p.tweener->move_onto(mover, target, 10, [&] { done.emplace_back("onto"); });
  target.transform().local_position = {0, 9, 0};  // followed to where it is at the end
  engine.step();
  EXPECT_FLOAT_EQ(mover.world_position().y, 9);
  EXPECT_THAT(done, ElementsAre("to", "onto"));

  p.tweener->move_to(mover, {1, 1, 1}, 10, [&] { done.emplace_back("killed"); });
  // The killed move's action is dropped too, so done stays at two entries after the step.
  p.tweener->kill(mover);
  engine.step();
  EXPECT_THAT(done, ElementsAre("to", "onto"));
}

}  // namespace
}  // namespace engine::testing
