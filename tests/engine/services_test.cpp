/*
 * Tests the seeded random source and the delivery of log lines to listeners; lines from the main
 * thread arrive inside the call, those from other threads with the next step.
 */
#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "engine_fixture.h"

namespace engine::testing {
namespace {

TEST(RandomTest, SameSeedSameSequenceAndRangeStaysInHalfOpenInterval) {
  Random a(42), b(42), c(7);
  std::set<int> seen;
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    int x = a.range(2, 5);
    EXPECT_EQ(x, b.range(2, 5));
    differs |= x != c.range(2, 5);
    seen.insert(x);
  }
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
  EXPECT_TRUE(differs);
  // An empty range gives back its lower bound.
  EXPECT_EQ(a.range(3, 3), 3);
}

class LogTest : public EngineTest {};

TEST_F(LogTest, LinesFromOtherThreadsArriveOnTheNextFrameInOrder) {
  std::vector<std::string> lines;
  engine.logger().add_listener([&](std::string_view l) { lines.emplace_back(l); });
  engine.log("main");
  // Joining first guarantees that both lines were logged, so their absence below is due to the
  // wait for the next frame.
  std::thread([&] {
    engine.log("from push 1");
    engine.log("from push 2");
  }).join();
  EXPECT_THAT(lines, ::testing::ElementsAre("main"));
  engine.step();
  EXPECT_THAT(lines, ::testing::ElementsAre("main", "from push 1", "from push 2"));
}

TEST_F(LogTest, RemovedListenerHearsNothing) {
  int heard = 0;
  int id = engine.logger().add_listener([&](std::string_view) { ++heard; });
  engine.log("a");
  engine.logger().remove_listener(id);
  engine.log("b");
  EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace engine::testing
