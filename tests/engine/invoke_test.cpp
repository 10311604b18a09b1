/*
 * Tests the engine's delayed calls, which a component schedules by name and delay and can cancel
 * by name or all together. The usual pattern is to schedule calls that append to a list, step the
 * fixed 1/60 s clock past their due times and compare the list, which checks both what ran and in
 * which order. Some cases also record frame numbers, or read the queue's size to see that nothing
 * stays behind once calls have run or been cancelled. The last case swaps in a clock with 100 s
 * frames.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/invoke_queue.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

class DelayedCalls : public EngineTest {
 protected:
  // The base class is built before this member, so the engine already exists when the host is
  // created in it.
  Host& host = engine.create_object("host").add_component<Host>();
  std::vector<std::string> calls;

  void schedule(Host& h, const char* name, double delay) {
    // Only the pointer is captured, so the name must outlive the call; the string literals passed
    // here do.
    h.invoke(name, delay, [this, name] { calls.emplace_back(name); });
  }
};

TEST_F(DelayedCalls, RunInDueOrderWithTiesInSchedulingOrder) {
  schedule(host, "late", 0.5);
  schedule(host, "tie-1", 0.25);
  schedule(host, "early", 0.1);
  schedule(host, "tie-2", 0.25);
  run_for(1.0);
  EXPECT_THAT(calls, ElementsAre("early", "tie-1", "tie-2", "late"));
}

TEST_F(DelayedCalls, RunOnTheFrameTheirTimeIsReached) {
  std::int64_t frame = 0;
  host.invoke("x", 1.0, [&] { frame = engine.frame_count(); });
  run_for(2.0);
  // One second at 1/60 s a frame is frame 60. The check is exact, so rounding that delayed the
  // call by a single frame would fail it.
  EXPECT_EQ(frame, 60);
}

TEST_F(DelayedCalls, ZeroOrNegativeDelayRunsNextFrameEvenWhenScheduledFromACall) {
  host.invoke("outer", 0, [&] {
    calls.push_back("outer@" + std::to_string(engine.frame_count()));
    host.invoke("inner", -1,
                [&] { calls.push_back("inner@" + std::to_string(engine.frame_count())); });
  });
  // One frame more than the two calls need, so a call that ran twice would show up in the list.
  frames(3);
  EXPECT_THAT(calls, ElementsAre("outer@1", "inner@2"));
}

TEST_F(DelayedCalls, SurviveDeactivationButNotDestruction) {
  auto& other = engine.create_object("other").add_component<Host>();
  schedule(host, "inactive", 0.2);
  schedule(other, "destroyed", 0.2);
  host.game_object().set_active(false);
  other.game_object().destroy();
  run_for(0.5);
  EXPECT_THAT(calls, ElementsAre("inactive"));
}

TEST_F(DelayedCalls, CancelByNameAndAll) {
  schedule(host, "a", 0.1);
  schedule(host, "b", 0.1);
  schedule(host, "a", 0.2);
  EXPECT_TRUE(host.is_invoking("a"));
  // Removes both calls named "a", due at 0.1 and 0.2 s, as the check after the run confirms.
  host.cancel_invoke("a");
  EXPECT_FALSE(host.is_invoking("a"));
  EXPECT_TRUE(host.is_invoking("b"));
  run_for(0.5);
  EXPECT_THAT(calls, ElementsAre("b"));

  schedule(host, "c", 0.1);
  schedule(host, "d", 0.1);
  host.cancel_invoke();
  EXPECT_FALSE(host.is_invoking());
  run_for(0.5);
  EXPECT_THAT(calls, ElementsAre("b"));
}

TEST_F(DelayedCalls, CancellingOneComponentLeavesOthersOfTheSameName) {
  auto& other = engine.create_object("other").add_component<Host>();
  schedule(host, "same", 0.1);
  schedule(other, "same", 0.1);
  host.cancel_invoke("same");
  run_for(0.2);
  // Both calls would add the same text, so the count shows that one of them ran but not which.
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DelayedCalls, ACallMayRescheduleItselfUnderItsOwnName) {
  int runs = 0;
  // The function refers to itself by reference, so this local must stay alive until the last run.
  // Runs fall about 0.1 s apart, and the third schedules nothing, which leaves the name free
  // again.
  std::function<void()> tick = [&] {
    if (++runs < 3) host.invoke("tick", 0.1, tick);
  };
  host.invoke("tick", 0.1, tick);
  EXPECT_TRUE(host.is_invoking("tick"));
  run_for(1.0);
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(host.is_invoking("tick"));
}

TEST_F(DelayedCalls, ManyCancelledCallsDoNotRunAndTheQueueEmpties) {
  for (int i = 0; i < 1000; ++i) schedule(host, "bulk", 0.1);
  host.cancel_invoke("bulk");
  run_for(0.2);
  EXPECT_TRUE(calls.empty());
  // Read after the due time has passed, so this does not settle whether cancelling takes entries
  // out at once or leaves them until they fall due.
  EXPECT_EQ(engine.invokes().size(), 0u);
}

// Names alike in their length, their first or their last bytes, or all three, are still
// told apart: cancelling one leaves every other.
TEST_F(DelayedCalls, CancelByNameMatchesTheWholeName) {
  const std::vector<std::string> names = {"",
                                          "a",
                                          "ab",
                                          "ba",
                                          "abcd",
                                          "abce",
                                          "abcdefgh",
                                          "abcdefgi",
                                          "abcdefghi",
                                          "ActivateButton",
                                          "ActivateButtoN",
                                          "head8___1___tail8___",
                                          "head8___2___tail8___"};
  for (const std::string& cancelled : names) {
    std::vector<std::string> ran;
    for (const std::string& name : names) {
      // The calls refer to a list that lives for one round of the loop, so each must have run or
      // been cancelled before the round ends; the last check of the round confirms it.
      host.invoke(name, 0.1, [&ran, name] { ran.push_back(name); });
    }
    host.cancel_invoke(cancelled);
    for (const std::string& name : names) EXPECT_EQ(host.is_invoking(name), name != cancelled);
    run_for(0.2);
    // All the calls share one due time, so they run in scheduling order and the expected list is
    // simply the names without the cancelled one.
    std::vector<std::string> expected;
    for (const std::string& name : names) {
      if (name != cancelled) expected.push_back(name);
    }
    EXPECT_EQ(ran, expected) << "cancelled '" << cancelled << "'";
    EXPECT_FALSE(host.is_invoking());
  }
}

// A component's list of calls grows as it schedules more; calls listed before it grew run,
// cancel and are found as before.
TEST_F(DelayedCalls, AComponentWithManyCallsRunsAndCancelsEachOfThem) {
  auto& other = engine.create_object("other").add_component<Host>();
  std::vector<std::string> ran;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "call" + std::to_string(i);
    // Delays cycle through 0.05, 0.1, 0.15 and 0.2 s, ten calls each: call0 is due at 0.05 s,
    // call2 at 0.15 s and call39 at 0.2 s.
    host.invoke(name, 0.05 * (i % 4 + 1), [&ran, name] { ran.push_back(name); });
    if (i % 10 == 0) other.invoke(name, 0.1, [&ran] { ran.push_back("other"); });
  }
  EXPECT_TRUE(host.is_invoking("call0"));
  EXPECT_TRUE(host.is_invoking("call39"));
  host.cancel_invoke("call1");   // due at 0.1 s
  host.cancel_invoke("call38");  // due at 0.15 s
  run_for(0.12);                 // the calls due at 0.05 and 0.1 s
  // Twenty host calls were due by now, less the cancelled call1, plus four from the other
  // component (i = 0, 10, 20 and 30), which makes 23. The run stops after 8 frames, at about 0.133
  // s, short of the calls due at 0.15 s.
  EXPECT_EQ(ran.size(), 20u - 1u + 4u);
  EXPECT_FALSE(host.is_invoking("call0"));
  EXPECT_TRUE(host.is_invoking("call2"));
  EXPECT_FALSE(host.is_invoking("call1"));
  EXPECT_FALSE(host.is_invoking("call38"));
  host.cancel_invoke();
  EXPECT_FALSE(host.is_invoking());
  run_for(1);
  EXPECT_EQ(ran.size(), 23u);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), "other"), 4);
  EXPECT_EQ(engine.invokes().size(), 0u);
  // The component can schedule again after its list was given back.
  host.invoke("again", 0.1, [&ran] { ran.push_back("again"); });
  run_for(0.2);
  EXPECT_EQ(ran.back(), "again");
}

// Calls due within a few seconds and calls due much later are kept apart; both kinds run on
// the frame their time is reached, in one due order.
TEST_F(DelayedCalls, NearAndFarCallsRunOnTheirFramesInOneDueOrder) {
  std::vector<std::string> ran;
  auto at = [&](const char* name, double delay) {
    // The name is copied because it is a parameter of the helper, which has returned long before
    // the call runs.
    host.invoke(name, delay, [&, name] {
      ran.push_back(std::string(name) + "@" + std::to_string(engine.frame_count()));
    });
  };
  at("far-30", 30);
  at("far-12", 12);
  at("near", 1);
  at("edge-8", 8);
  at("far-12-tie", 12);
  host.invoke("cancelled", 20, [&] { ran.push_back("cancelled"); });
  run_for(10);
  // Cancelled at 10 s, halfway to its due time of 20 s. The second run then goes on to 31 s, past
  // the last call at 30 s.
  host.cancel_invoke("cancelled");
  run_for(21);
  EXPECT_THAT(ran,
              ElementsAre("near@60", "edge-8@480", "far-12@720", "far-12-tie@720", "far-30@1800"));
}

// What a cancelled call captured is let go of when it is cancelled, and may schedule and
// cancel calls as it goes, here enough to grow the component's list: the queue stays whole
// whether the call was cancelled by name or with all the others.
TEST_F(DelayedCalls, ACancelledCallsCapturesMayScheduleAndCancelAsTheyGo) {
  struct OnRelease {
    std::function<void()> then;
    // Runs whatever the test stored, so it has to be set before the last reference goes: an empty
    // function would throw, and an exception leaving a destructor ends the program.
    ~OnRelease() { then(); }
  };
  for (const bool by_name : {true, false}) {
    std::vector<std::string> ran;
    auto released = std::make_shared<OnRelease>();
    released->then = [&] {
      for (int i = 0; i < 20; ++i) {
        host.invoke("after", 0.1, [&ran] { ran.push_back("after"); });
      }
      host.cancel_invoke("other");
    };
    // Due at 1 s, well after the 0.2 s run below, so the capture is let go by the cancelling and
    // not by the call having run.
    host.invoke("held", 1, [released] {});
    // Leaves the queued call holding the last reference, so dropping that call is what fires the
    // destructor.
    released.reset();
    for (int i = 0; i < 5; ++i) host.invoke("other", 0.1, [&ran] { ran.push_back("other"); });
    host.invoke("kept", 0.1, [&ran] { ran.push_back("kept"); });

    if (by_name) {
      host.cancel_invoke("held");
    } else {
      // The capture schedules the "after" calls while this is still under way. They must outlive
      // it, although every call pending when it began, "kept" included, is cancelled.
      host.cancel_invoke();
    }
    EXPECT_FALSE(host.is_invoking("held"));
    EXPECT_FALSE(host.is_invoking("other"));
    EXPECT_TRUE(host.is_invoking("after"));
    EXPECT_EQ(host.is_invoking("kept"), by_name);
    run_for(0.2);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "after"), 20) << by_name;
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "other"), 0) << by_name;
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "kept"), by_name ? 1 : 0) << by_name;
    // The call cancelled as "held" was not due until 1 s, so it must have left the count without
    // its time being reached.
    EXPECT_EQ(engine.invokes().size(), 0u) << by_name;
  }
}

// A frame longer than every pending delay (a long stall) runs them all, in due order.
TEST(DelayedCallsLongFrame, AFrameLongerThanEveryDelayRunsTheCallsInDueOrder) {
  std::vector<std::string> ran;
  Engine engine{Platform{}, std::make_unique<FixedClock>(100.0)};
  auto& host = engine.create_object("host").add_component<Host>();
  for (const auto& [name, delay] : std::vector<std::pair<std::string, double>>{
           {"60s", 60}, {"3s", 3}, {"30s-a", 30}, {"0.5s", 0.5}, {"30s-b", 30}}) {
    // The name is copied into the closure because the vector it comes from is gone once the loop
    // ends, before the step runs the calls.
    host.invoke(name, delay, [&ran, name = name] { ran.push_back(name); });
  }
  // A delay that is not a number counts as due at once: this call is scheduled last yet expected
  // first, and it must not upset the order of the others.
  host.invoke("nan", std::nan(""), [&ran] { ran.push_back("nan"); });
  engine.step();
  EXPECT_THAT(ran, ElementsAre("nan", "0.5s", "3s", "30s-a", "30s-b", "60s"));
  EXPECT_EQ(engine.invokes().size(), 0u);
}

}  // namespace
}  // namespace engine::testing
