// Tasks that give a value to the task awaiting them (TaskOf<T>), and nesting as such: these
// run natively both with symmetric transfer and with the scheduler's trampoline (the
// engine_tests_trampoline suite), the web build's way.

#include <gmock/gmock.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/task_scheduler.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ValueTasks : public EngineTest {
 protected:
  ValueTasks() {
    // Added after the members are initialised, so the record starts once the host exists. Tests
    // that expect no log line rely on this list staying empty.
    engine.logger().add_listener([this](std::string_view l) { lines.emplace_back(l); });
  }
  Host& host = engine.create_object("host").add_component<Host>();
  std::vector<std::string> steps;
  std::vector<std::string> lines;
};

TaskOf<int> count_frames(int frames) {
  // With a count of 0 the loop waits for nothing, and the task gives its value within the step
  // that awaited it. With 3 it gives it in the third frame after that.
  for (int i = 0; i < frames; ++i) co_await next_frame();
  co_return frames;
}

TEST_F(ValueTasks, AwaitingGivesWhatTheTaskReturnsWhenItEnds) {
  host.start_task([](std::vector<std::string>& out) -> Task {
    const int now = co_await count_frames(0);
    out.push_back("at once " + std::to_string(now));
    const int later = co_await count_frames(3);
    out.push_back("later " + std::to_string(later));
  }(steps));
  EXPECT_THAT(steps, ElementsAre("at once 0"));
  // The second count started in the same step that recorded "at once 0", so frames 1 and 2 are not
  // enough and the third completes it.
  frames(2);
  EXPECT_THAT(steps, ElementsAre("at once 0"));
  frames(1);
  EXPECT_THAT(steps, ElementsAre("at once 0", "later 3"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

TEST_F(ValueTasks, AValueThatOnlyMovesIsMovedOut) {
  auto make = []() -> TaskOf<std::unique_ptr<std::string>> {
    co_await next_frame();
    co_return std::make_unique<std::string>("moved");
  };
  host.start_task([](auto maker, std::vector<std::string>& out) -> Task {
    // A unique_ptr cannot be copied, so this compiles only if the result is moved from the
    // finished task to the awaiter.
    std::unique_ptr<std::string> got = co_await maker();
    out.push_back(*got);
  }(make, steps));
  frames(1);
  EXPECT_THAT(steps, ElementsAre("moved"));
}

// Each level awaits the next and adds one to what it gives: the value passes back up a
// chain of nested tasks, and each hand-over (down and back up) happens in the same step.
TaskOf<int> depth(int levels) {
  if (levels == 0) {
    // The innermost task is the one that waits. All levels above it are suspended on their nested
    // task, so a single frame is enough to finish the whole chain.
    co_await next_frame();
    co_return 0;
  }
  co_return 1 + co_await depth(levels - 1);
}

TEST_F(ValueTasks, ADeepChainOfNestedTasksGivesItsValueBackUp) {
  host.start_task([](std::vector<std::string>& out) -> Task {
    // Builds 1001 nested tasks, levels 1000 down to 0, during start_task(). The bottom gives 0 and
    // the 1000 levels above it add one each, hence "1000".
    out.push_back(std::to_string(co_await depth(1000)));
  }(steps));
  EXPECT_TRUE(steps.empty());
  frames(1);
  EXPECT_THAT(steps, ElementsAre("1000"));
}

TEST_F(ValueTasks, AnExceptionInsteadOfAValueReachesTheAwaitingTask) {
  auto failing = []() -> TaskOf<int> {
    co_await next_frame();
    throw std::runtime_error("no value");
  };
  host.start_task([](auto fails, std::vector<std::string>& out) -> Task {
    try {
      out.push_back(std::to_string(co_await fails()));
    } catch (const std::runtime_error& e) {
      out.push_back(std::string("caught ") + e.what());
    }
  }(failing, steps));
  frames(1);
  EXPECT_THAT(steps, ElementsAre("caught no value"));
  // The exception was caught in the awaiting task, so it is not reported as a failed task.
  EXPECT_TRUE(lines.empty());
}

TEST_F(ValueTasks, AwaitingAnEmptyTaskEndsTheAwaiterWithALogLine) {
  host.start_task([](std::vector<std::string>& out) -> Task {
    TaskOf<int> empty;
    // A default-constructed task has no coroutine to run and so no value to give. The awaiter ends
    // in its first step, before the push_back is reached.
    out.push_back(std::to_string(co_await std::move(empty)));
  }(steps));
  EXPECT_TRUE(steps.empty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("awaited an empty task"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

TEST_F(ValueTasks, AValueTaskWhoseObjectGoesEndsTheWholeTask) {
  struct Needed : Component {};
  auto& slot = engine.create_object("slot");
  Ref<Needed> needed(slot.add_component<Needed>());
  auto waiting = [](Ref<Needed> need) -> TaskOf<bool> {
    // The needed object is checked in the inner task, but its loss ends the awaiting task too: no
    // value is made up for it, and the log gets one line for the pair.
    co_await seconds(1).needs(need, "the slot");
    co_return true;
  };
  host.start_task([](auto waits, Ref<Needed> need, std::vector<std::string>& out) -> Task {
    out.push_back(co_await waits(need) ? "true" : "false");
  }(waiting, needed, steps));
  slot.destroy();
  run_for(2);
  EXPECT_TRUE(steps.empty());
  EXPECT_THAT(lines, ElementsAre("task ended: the slot is gone"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

TEST_F(ValueTasks, StoppingTheTaskWhileItsValueTaskWaitsEndsBoth) {
  int ended = 0;
  struct Count {
    int* ended;
    // Counts destroyed frames. The inner and the outer task hold one each, so stopping both must
    // add exactly two.
    ~Count() { ++*ended; }
  };
  auto inner = [](int* has_ended) -> TaskOf<int> {
    Count count{has_ended};
    co_await seconds(5);
    co_return 1;
  };
  TaskHandle handle = host.start_task([](auto nested, int* has_ended) -> Task {
    Count count{has_ended};
    co_await nested(has_ended);
  }(inner, &ended));
  // One frame leaves the inner task early in its five-second wait. The handle names the outer
  // task, and stopping that also destroys the nested task it is waiting for.
  frames(1);
  host.stop_task(handle);
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(engine.tasks().size(), 0u);
}

}  // namespace
}  // namespace engine::testing
