// The linear tweener, advanced by the engine's frames: straight-line positions, completion
// actions, following a moving target, and objects destroyed or moves killed mid-way.

#include "backends/common/linear_tweener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "engine/engine.h"

namespace engine {
using namespace engine::headless;
namespace {

// Runs the tweener inside a whole headless engine, so moves advance only when `frames` steps it.
// With 60 frames to a second, each expected position can be worked out by hand: the share of the
// move that is done is the number of frames over 60 times its duration. Completion actions write
// to `journal`, which shows whether they ran, how often and in what order. The members depend on
// their order: `handles` must exist before the engine's platform fills it, and `tweener` is bound
// from it afterwards.
class LinearTweenerTest : public ::testing::Test {
 protected:
  std::vector<std::string> journal;
  HeadlessHandles handles;
  Engine engine{make_headless_platform({}, &handles)};
  common::LinearTweener& tweener = *handles.tweener;

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step();
  }
  std::function<void()> note(std::string what) {
    // Copies `what`, since the action runs long after the caller's string has gone.
    return [this, what] { journal.push_back(what); };
  }
};

void expect_at(const GameObject& object, Vec3 expected) {
  const Vec3 p = object.world_position();
  // Positions on the way carry rounding error and get a tolerance; the tests compare end positions
  // exactly.
  EXPECT_NEAR(p.x, expected.x, 1e-3);
  EXPECT_NEAR(p.y, expected.y, 1e-3);
  EXPECT_NEAR(p.z, expected.z, 1e-3);
}

TEST_F(LinearTweenerTest, AMoveIsLinearEndsExactlyOnTheTargetThenCompletesOnce) {
  auto& object = engine.create_object("coin");
  object.transform().local_position = {10, 20, 0};
  tweener.move_to(object, {70, 140, 0}, 1.0, note("done"));

  frames(15);
  // A quarter of the way: 10 + 60 / 4 = 25 and 20 + 120 / 4 = 50.
  expect_at(object, {25, 50, 0});
  frames(15);
  expect_at(object, {40, 80, 0});
  // 59 frames in all, one short of the end, so the action must not have run yet.
  frames(29);
  EXPECT_TRUE(journal.empty());
  frames(1);
  // Exact equality: the last frame has to land on the target itself, not on a sum of rounded
  // steps.
  EXPECT_EQ(object.world_position(), (Vec3{70, 140, 0}));
  EXPECT_EQ(journal, std::vector<std::string>{"done"});
  frames(10);
  EXPECT_EQ(journal.size(), 1u);
  EXPECT_EQ(tweener.active_count(), 0u);
}

TEST_F(LinearTweenerTest, AMoveInsideAScaledParentReachesTheWorldTarget) {
  auto& parent = engine.create_object("canvas");
  parent.transform().local_position = {100, 0, 0};
  parent.transform().local_scale = {2, 2, 1};
  auto& object = engine.create_object("coin", &parent);
  tweener.move_to(object, {300, 50, 0}, 0.5);
  frames(30);
  EXPECT_EQ(object.world_position(), (Vec3{300, 50, 0}));
  // The target is a world position, so the local one is (300 - 100) / 2 = 100 and 50 / 2 = 25.
  EXPECT_EQ(object.transform().local_position, (Vec3{100, 25, 0}));
}

TEST_F(LinearTweenerTest, MoveOntoFollowsTheTargetAsItMoves) {
  auto& object = engine.create_object("coin");
  auto& target = engine.create_object("purse");
  target.transform().local_position = {100, 0, 0};
  tweener.move_onto(object, target, 1.0, note("landed"));

  frames(30);
  expect_at(object, {50, 0, 0});
  target.transform().local_position = {100, 200, 0};
  frames(15);
  // Three quarters of the line from the start to where the target is now: 0.75 * (100, 200). Going
  // on from the halfway point (50, 0) would give (75, 100) instead.
  expect_at(object, {75, 150, 0});
  frames(15);
  EXPECT_EQ(object.world_position(), (Vec3{100, 200, 0}));
  EXPECT_EQ(journal, std::vector<std::string>{"landed"});
}

TEST_F(LinearTweenerTest, MoveOntoADestroyedTargetEndsWhereTheTargetWasLastSeen) {
  auto& object = engine.create_object("coin");
  auto& target = engine.create_object("purse");
  target.transform().local_position = {0, 60, 0};
  tweener.move_onto(object, target, 1.0, note("landed"));
  frames(30);
  target.destroy();
  frames(30);
  EXPECT_EQ(object.world_position(), (Vec3{0, 60, 0}));
  // Losing the target still completes the move, unlike losing the moving object itself.
  EXPECT_EQ(journal, std::vector<std::string>{"landed"});
}

TEST_F(LinearTweenerTest, AnObjectDestroyedMidMoveDropsItQuietly) {
  auto& object = engine.create_object("coin");
  tweener.move_to(object, {60, 0, 0}, 1.0, note("done"));
  frames(10);
  object.destroy();
  frames(60);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(tweener.active_count(), 0u);
}

TEST_F(LinearTweenerTest, KillStopsEveryMoveOfTheObjectWithoutCompleting) {
  auto& object = engine.create_object("coin");
  auto& other = engine.create_object("gem");
  tweener.move_to(object, {60, 0, 0}, 1.0, note("x"));
  // A second move of the same object does not replace the first, so `kill` has two to stop.
  tweener.move_to(object, {0, 60, 0}, 2.0, note("y"));
  tweener.move_to(other, {0, 60, 0}, 0.5, note("other"));
  frames(15);
  const Vec3 stopped = object.world_position();
  tweener.kill(object);
  // As long as the longer of the killed moves, so either would have shown itself by now.
  frames(120);
  EXPECT_EQ(object.world_position(), stopped);
  EXPECT_EQ(journal, std::vector<std::string>{"other"});
}

TEST_F(LinearTweenerTest, ACompletionActionMayStartTheNextMoveWhichBeginsNextFrame) {
  auto& object = engine.create_object("coin");
  tweener.move_to(object, {60, 0, 0}, 0.5, [&] {
    journal.push_back("first");
    // Starts a move while the tweener is still advancing the one that has just ended.
    tweener.move_to(object, {60, 60, 0}, 0.5, note("second"));
  });
  frames(30);
  EXPECT_EQ(journal, std::vector<std::string>{"first"});
  // The new move has not advanced within the frame that started it, or y would already be above 0.
  EXPECT_EQ(object.world_position(), (Vec3{60, 0, 0}));
  frames(15);
  expect_at(object, {60, 30, 0});
  frames(15);
  EXPECT_EQ(object.world_position(), (Vec3{60, 60, 0}));
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LinearTweenerTest, AMoveOfNoDurationEndsAtTheNextAdvance) {
  auto& object = engine.create_object("coin");
  tweener.move_to(object, {5, 5, 5}, 0, note("done"));
  // `move_to` only registers the move; even one of no duration leaves the object alone until the
  // next frame.
  EXPECT_EQ(object.world_position(), (Vec3{}));
  frames(1);
  EXPECT_EQ(object.world_position(), (Vec3{5, 5, 5}));
  EXPECT_EQ(journal, std::vector<std::string>{"done"});
}

}  // namespace
}  // namespace engine
