/*
 * Runs coroutine tasks on a Host component and advances the engine frame by frame, checking at
 * which frame a task resumes and what ends it. A started task runs at once to its first wait, then
 * takes further steps from inside engine.step(), which frames() and run_for() stand for in bulk.
 * Evidence comes from shared state passed by reference: counters, the steps list, captured log
 * lines, and guard objects whose destructors show that a coroutine frame has gone. The later tests
 * cover nested tasks, whose results and exceptions pass to the awaiting task, and waits tied to
 * another object through needs().
 */
#include <gmock/gmock.h>

#include "engine/task_scheduler.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

class Tasks : public EngineTest {
 protected:
  Host& host = engine.create_object("host").add_component<Host>();
  std::vector<std::string> steps;
};

TEST_F(Tasks, FirstStepRunsAtOnceUpToTheFirstWait) {
  // The lambda captures nothing and takes its state as a parameter. A coroutine's captures live in
  // the closure, here a temporary that dies with this statement, while parameters are kept in the
  // coroutine frame across waits.
  host.start_task([](std::vector<std::string>& out) -> Task {
    out.push_back("first");
    co_await next_frame();
    out.push_back("second");
  }(steps));
  EXPECT_THAT(steps, ElementsAre("first"));
  engine.step();
  EXPECT_THAT(steps, ElementsAre("first", "second"));
}

TEST_F(Tasks, SecondsWaitResumesOnTheFirstFrameAtOrPastTheDueTime) {
  std::vector<std::int64_t> resumed_at;
  host.start_task([](Engine& e, std::vector<std::int64_t>& out) -> Task {
    co_await seconds(0.5);
    out.push_back(e.frame_count());
    co_await seconds(0);
    out.push_back(e.frame_count());
  }(engine, resumed_at));
  // One second is 60 frames, well past both resumes, so a late or repeated resume would show up in
  // the list as well.
  run_for(1.0);
  // 0.5 s at 60 fps is frame 30; a zero wait resumes on the next frame.
  EXPECT_THAT(resumed_at, ElementsAre(30, 31));
}

TEST_F(Tasks, ConditionsAreTestedOncePerFrameFromTheNextFrame) {
  int tests = 0;
  bool open = false;
  host.start_task([](int& tested, bool& is_open, std::vector<std::string>& out) -> Task {
    co_await until([&] {
      ++tested;
      return is_open;
    });
    out.push_back("until");
    co_await wait_while([&] { return is_open; });
    out.push_back("while");
  }(tests, open, steps));
  // Starting the task reaches the until() without testing its condition, so the count is still
  // zero; the three frames that follow add one test each.
  EXPECT_EQ(tests, 0);
  frames(3);
  EXPECT_EQ(tests, 3);
  open = true;
  // This step ends the until() and moves on into wait_while(), whose condition is first tested a
  // frame later. The two frames after it find the flag still true and keep the task waiting.
  engine.step();
  EXPECT_THAT(steps, ElementsAre("until"));
  frames(2);
  open = false;
  engine.step();
  EXPECT_THAT(steps, ElementsAre("until", "while"));
}

TEST_F(Tasks, NestedTaskRunsToItsEndBeforeTheOuterResumes) {
  auto inner = [](std::vector<std::string>& out) -> Task {
    out.push_back("inner-a");
    co_await next_frame();
    out.push_back("inner-b");
  };
  host.start_task([](auto nested, std::vector<std::string>& out) -> Task {
    // The nested task starts within the outer task's own step, so "inner-a" is there before any
    // frame has run. When it ends, the outer task goes on in that same frame rather than in the
    // next one.
    co_await nested(out);
    out.push_back("outer");
  }(inner, steps));
  EXPECT_THAT(steps, ElementsAre("inner-a"));
  engine.step();
  EXPECT_THAT(steps, ElementsAre("inner-a", "inner-b", "outer"));
}

// Deactivation and destruction end every task of the object's components.
struct EndCase {
  const char* name;
  // A plain function pointer, which the captureless lambdas in the case lists convert to. It is
  // given both objects, so one signature serves cases that act on the object and cases that act on
  // its parent.
  void (*end)(GameObject& host, GameObject& parent);
};

class TasksEnd : public EngineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TasksEnd, EndWithTheObjectsActivity) {
  auto& parent = engine.create_object("parent");
  auto& obj = engine.create_object("host", &parent);
  auto& host = obj.add_component<Host>();
  int resumed = 0;
  bool destroyed_frame = false;
  struct Guard {
    // The loop below has no exit, so this flag can turn true in just one way: the coroutine frame
    // is destroyed while suspended and its locals are destroyed with it.
    bool* flag;
    ~Guard() { *flag = true; }
  };
  host.start_task([](int& resumes, bool& flag) -> Task {
    Guard guard{&flag};
    for (;;) {
      co_await next_frame();
      ++resumes;
    }
  }(resumed, destroyed_frame));
  engine.step();
  EXPECT_EQ(resumed, 1);
  // Depending on the case, obj or host may be gone after this call, so the rest of the test reads
  // nothing but its own locals. The flag is checked before another frame runs, which shows that
  // the task ends inside the call and not at the next step.
  GetParam().end(obj, parent);
  EXPECT_TRUE(destroyed_frame);  // the coroutine frame is gone, locals destroyed
  frames(3);
  EXPECT_EQ(resumed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TasksEnd,
    ::testing::Values(
        EndCase{"Deactivated", [](GameObject& h, GameObject&) { h.set_active(false); }},
        EndCase{"ParentDeactivated", [](GameObject&, GameObject& p) { p.set_active(false); }},
        EndCase{"Destroyed", [](GameObject& h, GameObject&) { h.destroy(); }},
        EndCase{"ParentDestroyed", [](GameObject&, GameObject& p) { p.destroy(); }},
        EndCase{"ComponentDestroyed",
                [](GameObject& h, GameObject&) { h.get_component<Host>()->destroy(); }}),
    [](const auto& test) { return std::string(test.param.name); });

// A step that ends its own object's activity finishes, and the task ends after it.
class TasksEndThemselves : public EngineTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TasksEndThemselves, TheStepFinishesThenTheTaskEnds) {
  auto& parent = engine.create_object("parent");
  auto& obj = engine.create_object("host", &parent);
  auto& host = obj.add_component<Host>();
  Ref<GameObject> object_ref(obj);  // the object itself may be gone by the end
  std::vector<std::string> steps;
  host.start_task([](GameObject& object, GameObject& its_parent, std::vector<std::string>& out,
                     void (*end)(GameObject&, GameObject&)) -> Task {
    co_await next_frame();
    // This runs inside the task's own step. The coroutine frame cannot be destroyed while its code
    // is executing, so the task has to live until the next co_await, and the line after this one
    // still runs.
    end(object, its_parent);
    out.push_back("rest of step");
    co_await next_frame();
    out.push_back("never");
  }(obj, parent, steps, GetParam().end));
  frames(3);
  EXPECT_THAT(steps, ElementsAre("rest of step"));
  EXPECT_EQ(engine.tasks().size(), 0u);
  // Undoes whichever deactivation the case made, on the parent or on the object. The handle is
  // tested first because the Destroys case leaves no object to reactivate.
  parent.set_active(true);
  if (object_ref) object_ref->set_active(true);
  frames(2);
  EXPECT_THAT(steps, ElementsAre("rest of step"));  // reactivation does not revive it
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TasksEndThemselves,
    ::testing::Values(
        EndCase{"Deactivates", [](GameObject& h, GameObject&) { h.set_active(false); }},
        EndCase{"DeactivatesParent", [](GameObject&, GameObject& p) { p.set_active(false); }},
        EndCase{"Destroys", [](GameObject& h, GameObject&) { h.destroy(); }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Tasks, DisablingTheComponentKeepsItsTasks) {
  int resumed = 0;
  host.start_task([](int& n) -> Task {
    for (;;) {
      co_await next_frame();
      ++n;
    }
  }(resumed));
  // Disabling the component leaves its object active, and tasks depend on the object's activity:
  // both frames still resume the loop.
  host.set_enabled(false);
  frames(2);
  EXPECT_EQ(resumed, 2);
}

TEST_F(Tasks, StartOnInactiveObjectIsRefusedWithALogLine) {
  std::vector<std::string> lines;
  engine.logger().add_listener([&](std::string_view l) { lines.emplace_back(l); });
  host.game_object().set_active(false);
  bool ran = false;
  // The Task argument is created before start_task() can refuse it. That the flag stays false
  // therefore shows two things: calling the coroutine does not run its body, and the refused task
  // is not given its first step.
  host.start_task([](bool& has_run) -> Task {
    has_run = true;
    co_return;
  }(ran));
  EXPECT_FALSE(ran);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("inactive"));
}

TEST_F(Tasks, StopTaskEndsOnlyThatTask) {
  int a = 0, b = 0;
  auto loop = [](int& n) -> Task {
    for (;;) {
      co_await next_frame();
      ++n;
    }
  };
  TaskHandle ha = host.start_task(loop(a));
  host.start_task(loop(b));
  // Stopped before a frame has run, the first loop is still at its first wait and its counter
  // stays 0. The second loop belongs to the same host and counts both frames.
  host.stop_task(ha);
  frames(2);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(host.running_task_count(), 1u);
}

TEST_F(Tasks, AnExceptionEndsTheTaskWithALogLine) {
  std::vector<std::string> lines;
  engine.logger().add_listener([&](std::string_view l) { lines.emplace_back(l); });
  host.start_task([]() -> Task {
    co_await next_frame();
    throw std::runtime_error("boom");
  }());
  // The exception is thrown inside this step and must not come out of it: the task is dropped and
  // its message goes to the log.
  engine.step();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("boom"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

// --- Nested tasks ---------------------------------------------------------------------

struct Guard {
  std::vector<std::string>* out;
  const char* name;
  // Writes to the list on destruction, so the order of entries is the order in which coroutine
  // frames and their locals went. The list must outlive the task.
  ~Guard() { out->push_back(std::string(name) + " gone"); }
};

TEST_F(Tasks, DestroyingTheObjectWhileANestedTaskWaitsEndsBothFrames) {
  auto inner = [](std::vector<std::string>& out) -> Task {
    Guard guard{&out, "inner"};
    co_await seconds(1);
    out.push_back("inner resumed");
  };
  host.start_task([](auto nested, std::vector<std::string>& out) -> Task {
    Guard guard{&out, "outer"};
    // The nested task is a temporary of this expression, created after the outer guard. Destroying
    // the suspended outer frame undoes the two in reverse order, which gives "inner gone" before
    // "outer gone".
    co_await nested(out);
    out.push_back("outer resumed");
  }(inner, steps));
  engine.step();
  host.game_object().destroy();
  // The innermost frame goes first, with the outer frame that holds it.
  EXPECT_THAT(steps, ElementsAre("inner gone", "outer gone"));
  run_for(2);
  EXPECT_THAT(steps, ElementsAre("inner gone", "outer gone"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

TEST_F(Tasks, AnExceptionInANestedTaskReachesTheAwaitingTask) {
  auto inner = []() -> Task {
    co_await next_frame();
    throw std::runtime_error("inner failed");
  };
  host.start_task([](auto nested, std::vector<std::string>& out) -> Task {
    try {
      // The nested task throws a frame after it was awaited, and the exception comes out of this
      // co_await as from an ordinary call. Having caught it, the outer task is still a running
      // task and can wait again, so "went on" follows one frame later.
      co_await nested();
    } catch (const std::runtime_error& e) {
      out.push_back(std::string("caught ") + e.what());
    }
    co_await next_frame();
    out.push_back("went on");
  }(inner, steps));
  frames(2);
  EXPECT_THAT(steps, ElementsAre("caught inner failed", "went on"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

TEST_F(Tasks, AnExceptionNotCaughtAboveANestedTaskEndsTheTaskWithALogLine) {
  std::vector<std::string> lines;
  engine.logger().add_listener([&](std::string_view l) { lines.emplace_back(l); });
  auto inner = []() -> Task {
    co_await next_frame();
    throw std::runtime_error("inner failed");
  };
  host.start_task([](auto nested, std::vector<std::string>& out) -> Task {
    Guard guard{&out, "outer"};
    co_await nested();
    out.push_back("never");
  }(inner, steps));
  // The first frame throws in the inner task, unwinds through the outer one and runs its guard.
  // The second shows that nothing is resumed afterwards and that the failure is logged once, not
  // once per nesting level.
  frames(2);
  EXPECT_THAT(steps, ElementsAre("outer gone"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::HasSubstr("inner failed"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

// --- Waits that need an object ----------------------------------------------------------

struct Needed : Component {
  bool ready = false;
};

class NeedingTasks : public Tasks {
 protected:
  NeedingTasks() {
    // Copies the text, since a string_view does not own it. The listener is added after the
    // members are initialised, so lines logged while creating the host or the slot are not
    // recorded.
    engine.logger().add_listener([this](std::string_view l) { lines.emplace_back(l); });
  }
  std::vector<std::string> lines;
  // Separate from the host's object, so that destroying it cannot end the tasks through their
  // owner; what ends them is the needs() clause.
  GameObject& slot = engine.create_object("slot");
};

TEST_F(NeedingTasks, TheWaitEndsWhenItsObjectGoes) {
  Ref<Needed> needed(slot.add_component<Needed>());
  host.start_task([](Ref<Needed> need, std::vector<std::string>& out) -> Task {
    // The condition reads through the handle, which makes sense only while the component exists.
    // With needs(), losing the component ends the task with a log line instead of leaving the wait
    // to go on.
    co_await until([&] { return need->ready; }).needs(need, "the needed part of 'slot'");
    out.push_back("never");
  }(needed, steps));
  frames(2);
  needed->destroy();  // its object lives on
  engine.step();
  EXPECT_TRUE(steps.empty());
  EXPECT_THAT(lines, ElementsAre("task ended: the needed part of 'slot' is gone"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

TEST_F(NeedingTasks, AWaitOnAnEmptyHandleEndsTheTaskAtOnce) {
  // No Needed was added to the slot, so the lookup finds nothing and the handle starts out empty.
  Ref<Needed> none(slot.get_component<Needed>());
  host.start_task([](Ref<Needed> needed, std::vector<std::string>& out) -> Task {
    out.push_back("before");
    co_await seconds(1).needs(needed, "the needed part of 'slot'");
    out.push_back("never");
  }(none, steps));
  // No frame has run: the one-second timer does not delay the check, and the task is over by the
  // time start_task() returns.
  EXPECT_THAT(steps, ElementsAre("before"));
  EXPECT_THAT(lines, ElementsAre("task ended: the needed part of 'slot' is gone"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

TEST_F(NeedingTasks, ATimerWaitChecksItsObjectWhenDue) {
  Ref<Needed> needed(slot.add_component<Needed>());
  host.start_task([](Ref<Needed> need, std::vector<std::string>& out) -> Task {
    co_await seconds(0.5).needs(need, "the needed part of 'slot'");
    out.push_back("resumed");
  }(needed, steps));
  engine.step();
  // The slot goes after one frame, with the timer still pending until frame 30. Running a full
  // second takes the wait past its due time, where the task ends instead of resuming.
  slot.destroy();
  run_for(1);
  EXPECT_TRUE(steps.empty());
  EXPECT_THAT(lines, ElementsAre("task ended: the needed part of 'slot' is gone"));
}

TEST_F(NeedingTasks, APresentObjectLetsTheWaitEndAsUsual) {
  Ref<Needed> needed(slot.add_component<Needed>());
  host.start_task([](Ref<Needed> need, std::vector<std::string>& out) -> Task {
    co_await until([&] { return need->ready; }).needs(need, "the needed part");
    out.push_back("ready");
  }(needed, steps));
  frames(2);
  needed->ready = true;
  engine.step();
  EXPECT_THAT(steps, ElementsAre("ready"));
  EXPECT_TRUE(lines.empty());
}

// The name may be a literal, a string the task holds, or one built for the wait alone.
TEST_F(NeedingTasks, TheLogLineNamesTheObjectHoweverTheNameIsGiven) {
  Ref<Needed> needed(slot.add_component<Needed>());
  host.start_task([](Ref<Needed> need) -> Task {
    co_await until([] { return false; }).needs(need, "a literal");
  }(needed));
  host.start_task([](Ref<Needed> need) -> Task {
    const std::string held = "a name the task holds";
    co_await until([] { return false; }).needs(need, held);
  }(needed));
  host.start_task([](Ref<Needed> need) -> Task {
    std::string part = "built";
    // The name is a temporary that is gone before the wait begins: the awaiter keeps it.
    auto wait = until([] { return false; }).needs(need, "a name " + part + " for the wait");
    // Changes the source string after the name was built from it. The log line must still say
    // "built", so the awaiter's text has to be its own.
    part = "changed";
    co_await std::move(wait);
  }(needed));
  engine.step();
  slot.destroy();
  frames(2);
  // The three tasks lose the same object at once, and the order in which they end is left open.
  EXPECT_THAT(lines,
              ::testing::UnorderedElementsAre("task ended: a literal is gone",
                                              "task ended: a name the task holds is gone",
                                              "task ended: a name built for the wait is gone"));
  EXPECT_EQ(engine.tasks().size(), 0u);
}

TEST_F(Tasks, AConditionThatDestroysItsOwnObjectEndsTheTaskOnceItReturns) {
  host.start_task([](Host& owner, std::vector<std::string>& out) -> Task {
    Guard guard{&out, "frame"};
    co_await until([&] {
      owner.game_object().destroy();
      out.push_back("condition returned");
      // Returning true would normally resume the task, but its owner is already gone, so the task
      // ends here. The closure and what it refers to must stay valid until this return, hence
      // "condition returned" comes before "frame gone".
      return true;
    });
    out.push_back("never");
  }(host, steps));
  engine.step();
  EXPECT_THAT(steps, ElementsAre("condition returned", "frame gone"));
  EXPECT_EQ(engine.tasks().size(), 0u);
  frames(2);
  EXPECT_THAT(steps, ElementsAre("condition returned", "frame gone"));
}

}  // namespace
}  // namespace engine::testing
