// Task groups: one owner's tasks for one purpose, stopped together.

#include "engine/task_group.h"

#include <gmock/gmock.h>

#include "engine/task_scheduler.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

Task loop(int& n) {
  for (;;) {
    co_await next_frame();
    ++n;
  }
}

class TaskGroups : public EngineTest {
 protected:
  Host& host = engine.create_object("host").add_component<Host>();
};

TEST_F(TaskGroups, StopAllEndsTheGroupsTasksAndNoOthers) {
  TaskGroup group(host);
  int a = 0, b = 0, outside = 0;
  group.start(loop(a));
  group.start(loop(b));
  host.start_task(loop(outside));
  engine.step();
  EXPECT_EQ(group.size(), 2u);
  group.stop_all();
  EXPECT_EQ(group.size(), 0u);
  frames(2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(outside, 3);
  EXPECT_EQ(host.running_task_count(), 1u);
}

TEST_F(TaskGroups, EndedTasksLeaveTheCount) {
  TaskGroup group(host);
  group.start([]() -> Task { co_await seconds(0.1); }());
  group.start([]() -> Task { co_return; }());  // over within its first step
  EXPECT_EQ(group.size(), 1u);
  run_for(0.2);
  EXPECT_EQ(group.size(), 0u);
}

TEST_F(TaskGroups, ATaskMayStopItsOwnGroupAndStartTheNextOne) {
  // The pattern of a superseded start: the running task ends its group, starts anew.
  TaskGroup group(host);
  int restarts = 0, old_loop = 0, new_loop = 0;
  group.start(loop(old_loop));
  group.start([](TaskGroup& g, int& restart_count, int& n) -> Task {
    co_await next_frame();
    g.stop_all();
    ++restart_count;
    g.start(loop(n));
    co_await next_frame();
    ++restart_count;  // never: the group was stopped with this task in it
  }(group, restarts, new_loop));
  frames(4);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(old_loop, 1);  // the old loop ran in the first frame only
  EXPECT_EQ(new_loop, 3);
  EXPECT_EQ(group.size(), 1u);
  EXPECT_EQ(engine.tasks().size(), 1u);
}

TEST_F(TaskGroups, TheGroupsTasksEndWithTheOwnersObject) {
  TaskGroup group(host);
  int n = 0;
  group.start(loop(n));
  host.game_object().set_active(false);
  EXPECT_EQ(group.size(), 0u);
  host.game_object().set_active(true);
  frames(2);
  EXPECT_EQ(n, 0);
  // A group that outlives its owner is inert.
  host.game_object().destroy();
  engine.step();
  EXPECT_FALSE(group.start(loop(n)) != TaskHandle{});
  group.stop_all();
  EXPECT_EQ(group.size(), 0u);
}

TEST_F(TaskGroups, DestroyingTheGroupStopsItsTasks) {
  int n = 0;
  {
    TaskGroup group(host);
    group.start(loop(n));
  }
  frames(2);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(engine.tasks().size(), 0u);
}

}  // namespace
}  // namespace engine::testing
