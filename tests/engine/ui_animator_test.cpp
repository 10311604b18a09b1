// The animator: clip events on simulated time, bool-driven transitions, restarts.

#include "engine/ui/animator.h"
#include "ui_fixture.h"

namespace engine::testing {
namespace {

struct Fired {
  std::string name;
  // Simulated engine time at the moment of the call, not the clip time the event was placed at.
  // The two differ when a state is entered late or a clip loops.
  double time;
};

class AnimatorTest : public UiTest {
 protected:
  std::vector<Fired> fired;
  GameObject& object = engine.create_object("Star");
  Animator& animator = object.add_component<Animator>();

  AnimationEvent at(double time, std::string name) {
    // The name is captured by value because the event keeps the callback long after this function
    // has returned.
    return {time, [this, name] { fired.push_back({name, engine.time()}); }};
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& f : fired) out.push_back(f.name);
    return out;
  }
  void expect_fired(const std::vector<Fired>& expected) const {
    // A failed ASSERT returns from this helper, which keeps the loop from indexing past the
    // shorter list. Times are compared with a tolerance because they come from floating-point
    // frame times.
    ASSERT_EQ(expected.size(), fired.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(expected[i].name, fired[i].name);
      EXPECT_NEAR(expected[i].time, fired[i].time, 1e-9) << expected[i].name;
    }
  }
  using Names = std::vector<std::string>;
};

TEST_F(AnimatorTest, EventsFireOnceInTheFrameTheClipTimeReachesThem) {
  // The clip is given as length in seconds, whether it loops, its events, and a posing callback,
  // left empty here. No play() call is needed: the first state added is the one the animator
  // starts in.
  animator.add_state("Pop", {1.0, false, {at(0, "start"), at(0.5, "half"), at(1.0, "end")}, {}});

  // Two seconds for a clip of one. The second half shows that a finished clip neither fires again
  // nor lets its state time run past 1.0.
  frames(120);

  // Entered at time 0; an event at 0 fires in the animator's first update.
  expect_fired({{"start", 1.0 / 60}, {"half", 0.5}, {"end", 1.0}});
  EXPECT_EQ(1.0, animator.state_time());
}

TEST_F(AnimatorTest, LoopingClipFiresItsEventsOncePerPass) {
  animator.add_state("Pulse", {1.0, true, {at(0, "loop"), at(0.25, "tick")}, {}});

  // 150 frames are 2.5 s, so the clip starts three passes and reaches 0.25 in each. The first
  // "loop" comes a frame late, at the first update, while later passes fire it exactly on the wrap
  // at 1.0 and 2.0.
  frames(150);

  expect_fired({{"loop", 1.0 / 60},
                {"tick", 0.25},
                {"loop", 1.0},
                {"tick", 1.25},
                {"loop", 2.0},
                {"tick", 2.25}});
}

TEST_F(AnimatorTest, TransitionsFollowBoolParameters) {
  animator.add_state("Closed", {1.0, true, {}, {}});
  animator.add_state("Open", {1.0, true, {}, {}});
  animator.add_state("Gone", {1.0, false, {at(0, "gone")}, {}});
  animator.add_transition("Closed", "Open", "open", true);
  animator.add_transition("Open", "Closed", "open", false);
  animator.add_any_state_transition("Gone", "gone", true);
  frames(1);

  animator.set_bool("open", true);
  // Setting a parameter does not change the state by itself; transitions are taken in the
  // animator's next update.
  EXPECT_EQ("Closed", animator.current_state());
  frames(1);
  EXPECT_EQ("Open", animator.current_state());

  animator.set_bool("open", false);
  frames(1);
  EXPECT_EQ("Closed", animator.current_state());

  animator.set_bool("gone", true);
  // The parameter stays true for all 30 frames and the transition applies from any state. If it
  // could lead from Gone to Gone, the event at 0 would fire again on each re-entry.
  frames(30);
  EXPECT_EQ("Gone", animator.current_state());
  EXPECT_EQ((Names{"gone"}), names());  // entered once, not again while the bool holds
}

TEST_F(AnimatorTest, ExitTransitionLeavesAStateWhenItsClipEnds) {
  animator.add_state("Intro", {0.5, false, {}, {}});
  animator.add_state("Idle", {1.0, true, {at(0, "idle"), at(0.5, "blink")}, {}});
  animator.add_exit_transition("Intro", "Idle");

  // 30 frames bring the clip exactly to its end at 0.5 s with Intro still current; the exit is
  // taken in frame 31. Idle's event at 0 fires in that same frame, and "blink" half a second
  // later, at 31/60 + 30/60 = 61/60.
  frames(30);
  EXPECT_EQ("Intro", animator.current_state());
  frames(1);
  EXPECT_EQ("Idle", animator.current_state());
  frames(30);
  // Idle was entered at 31/60 s; its clip time counts from there.
  expect_fired({{"idle", 31.0 / 60}, {"blink", 61.0 / 60}});
}

TEST_F(AnimatorTest, ReactivationRestartsFromTheDefaultState) {
  animator.add_state("Idle", {1.0, true, {at(0, "idle")}, {}});
  animator.add_state("Spin", {2.0, false, {}, {}});
  frames(1);
  animator.play("Spin");
  frames(10);
  EXPECT_EQ("Spin", animator.current_state());

  object.set_active(false);
  double stopped_at = animator.state_time();
  frames(10);
  EXPECT_EQ(stopped_at, animator.state_time());  // no time passes while inactive

  object.set_active(true);
  // Checked before another frame runs: reactivation itself resets the state and its time. The
  // event at 0 then fires again in the next frame, which gives the second "idle".
  EXPECT_EQ("Idle", animator.current_state());
  EXPECT_EQ(0.0, animator.state_time());
  frames(1);
  EXPECT_EQ((Names{"idle", "idle"}), names());
}

TEST_F(AnimatorTest, DisabledAnimatorFiresNothing) {
  animator.add_state("Pop", {1.0, false, {at(0.5, "half")}, {}});
  animator.set_enabled(false);

  // A full second would carry the clip past its event at 0.5, so an empty list shows that a
  // disabled animator does not advance.
  frames(60);

  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(0.0, animator.state_time());
}

TEST_F(AnimatorTest, EventThatDeactivatesItsObjectEndsTheUpdate) {
  animator.add_state(
      "Pop", {1.0, false, {{0.5, [this] { object.set_active(false); }}, at(0.5, "after")}, {}});

  // Both events are due at 0.5 in the same update. The first deactivates the object and records
  // nothing, so the list stays empty only if the second is skipped.
  frames(60);

  EXPECT_FALSE(object.active_self());
  EXPECT_TRUE(fired.empty());
}

TEST_F(AnimatorTest, UnknownStatesAndParametersAreLoggedAndIgnored) {
  animator.add_state("Idle", {1.0, true, {}, {}});

  animator.play("Nope");
  animator.set_bool("missing", true);

  EXPECT_EQ("Idle", animator.current_state());
  EXPECT_FALSE(animator.get_bool("missing"));
  // Three lines from three calls: play(), set_bool() and the get_bool() just above, which shows
  // that setting an unknown parameter does not create it.
  ASSERT_EQ(3u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("no state \"Nope\""));
  EXPECT_NE(std::string::npos, lines[1].find("no parameter \"missing\""));
}

// Posing code that replaces its own state's clip and adds states while it runs: the call
// in progress finishes with what it captured, and the next frame poses with the new clip.
TEST_F(AnimatorTest, ASampleMayReplaceItsOwnClipWhileItRuns) {
  std::vector<std::string> posed;
  int calls = 0;
  const std::string first_name(40, 'a');  // captured on the heap: a freed copy would show
  animator.add_state(
      "Pose",
      {1.0, true, {}, [&, first_name](double) {
         if (++calls < 3) return;  // entered, then the first frame
         animator.add_state("Pose", {1.0, true, {}, [&](double) { posed.push_back("second"); }});
         // Adding many states from inside a callback gives their storage reason to grow while the
         // callback is still running, so the running closure must not depend on where its state is
         // stored.
         for (int i = 0; i < 32; ++i) animator.add_state("Extra" + std::to_string(i), {});
         posed.push_back(first_name);
       }});

  frames(5);

  // Calls 1 and 2 return early, and call 3, in frame 2, replaces the clip and then records the
  // captured name. Frames 3 to 5 pose with the new clip, hence three times "second".
  EXPECT_EQ((Names{first_name, "second", "second", "second"}), posed);
  EXPECT_EQ("Pose", animator.current_state());
}

}  // namespace
}  // namespace engine::testing
