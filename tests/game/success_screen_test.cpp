// The level success screen after a level played with right choices: its autoplay count,
// the switch, what blocks the advance, the rate request after level 10, and its three ways
// on. Times are taken from the first countdown step, which the entrance animation fires.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "game/state/datamanager.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

// Object paths from the scene root, shared by the tests below. Deeper objects are reached by
// appending to them, such as kScreen + "/panel/Next", so a renamed object in the scene needs its
// path changed here and in the literals that spell it out in full.
constexpr const char* kScreen = "maincanvas/levelsucces";
constexpr const char* kSwitch = "maincanvas/levelsucces/panel/AutoplayParent";
constexpr const char* kRate = "maincanvas/levelsucces/RateUspop";

// Base of every suite here. complete() plays up to the screen and sets the zero of the clock,
// run_until() moves along that clock, and the small readers look at what is shown. Call complete()
// first: until then first_step is 0 and run_until() would count from engine time 0.
class SuccessScreen : public PlayTest {
 protected:
  // Engine time in seconds at which the count was first seen at 3.
  double first_step = 0;

  // Plays `level` with right choices until the success screen is up, then waits for the
  // first countdown step; `autoplay` is the stored setting.
  void complete(int level, bool autoplay = true) {
    // The setting goes into the preferences as part of the launch, so the game starts with it and
    // no switch has to be tapped.
    launch_at(level,
              [&](engine::PreferenceStore& p) { p.set_int("isAutoplay", autoplay ? 1 : 0); });
    play_to_part(3);
    tap_choice(0);
    ASSERT_TRUE(wait_until([&] { return active(kScreen); }, 60));
    // The screen is active before its count begins, so this second wait is what fixes the zero. An
    // ASSERT that fails in this helper leaves only the helper; the test body still goes on.
    ASSERT_TRUE(wait_until([&] { return gm().counttime == 3; }, 2));
    first_step = engine->time();
  }
  // Steps whole frames up to the first one at or past `t` seconds after first_step. The 1e-9 keeps
  // a rounding error in the summed time from costing an extra frame. A `t` already passed returns
  // at once, so times within a test must rise.
  void run_until(double t) {
    while (engine->time() + 1e-9 < first_step + t) engine->step();
  }
  std::string count() const {
    return find("maincanvas/levelsucces/panel/Count")->get_component<engine::Text>()->text();
  }
  bool button_interactable(const char* name) const {
    return find(std::string(kScreen) + "/panel/" + name)
        ->get_component<engine::Button>()
        ->interactable();
  }
  // Both position objects are checked, so a switch showing both or neither is neither on nor off.
  bool switch_on() const {
    return active(std::string(kSwitch) + "/Pos1Obj") && !active(std::string(kSwitch) + "/Pos2Obj");
  }
  bool switch_off() const {
    return !active(std::string(kSwitch) + "/Pos1Obj") && active(std::string(kSwitch) + "/Pos2Obj");
  }
  // Waits for the part controller to start a part; true once it has, within `limit` s.
  bool part_starts(int before, double limit = 3) {
    // `before` must be read from level_starts() ahead of the action that may start a part; read
    // afterwards, a start made at once would be missed.
    return wait_until([&] { return level_starts() > before; }, limit);
  }
};

TEST_F(SuccessScreen, AutoplayCountsThreeToZeroAndStartsTheFollowingLevel) {
  complete(4);
  EXPECT_EQ(count(), "3");
  EXPECT_TRUE(switch_on());
  EXPECT_EQ(find("maincanvas/levelsucces/panel/lvlno")->get_component<engine::Text>()->text(), "4");
  int starts = level_starts();
  struct Step {
    double at;
    const char* shows;
  };
  // Each change is checked 0.05 s before and after its second: "3" at 0.95, "2" at 1.05, and so
  // on. The margin leaves room for the frame length.
  for (Step s :
       {Step{0.95, "3"}, Step{1.05, "2"}, Step{1.95, "2"}, Step{2.05, "1"}, Step{2.95, "1"}}) {
    run_until(s.at);
    EXPECT_EQ(count(), s.shows) << "at " << s.at;
    EXPECT_TRUE(active(kScreen)) << "at " << s.at;
  }
  run_until(3.05);
  EXPECT_EQ(count(), "0");
  EXPECT_FALSE(active(kScreen));
  EXPECT_TRUE(active("maincanvas/lodingbar"));
  EXPECT_TRUE(active("videocanvas"));
  ASSERT_TRUE(part_starts(starts));
  EXPECT_EQ(part().levelno, 5);
  EXPECT_EQ(part().partno, 1);
  // Long enough for a second, unwanted start to show up in the counter.
  run_for(5);
  EXPECT_EQ(level_starts(), starts + 1);
}

TEST_F(SuccessScreen, WithAutoplayOffTheCountStaysAtThree) {
  complete(4, false);
  EXPECT_EQ(count(), "3");
  EXPECT_TRUE(switch_off());
  int starts = level_starts();
  run_until(10);
  EXPECT_EQ(count(), "3");
  EXPECT_TRUE(active(kScreen));
  EXPECT_EQ(level_starts(), starts);
  EXPECT_FALSE(logged("Auto play is STOP here"));
}

TEST_F(SuccessScreen, SwitchingOnWhileWaitingStartsTheFollowingLevelFourSecondsLater) {
  complete(4, false);
  run_until(2);
  int starts = level_starts();
  tap(kSwitch);
  // The four seconds run from the press and not from first_step, which lies about two seconds
  // back.
  double pressed = engine->time();
  EXPECT_TRUE(switch_on());
  EXPECT_TRUE(Datamanager::isAutoplay);
  EXPECT_EQ(prefs->get_int("isAutoplay"), 1);
  auto at = [&](double t) {
    while (engine->time() + 1e-9 < pressed + t) engine->step();
  };
  // The first second after the press leaves the count at 3; the steps to 2, 1 and 0 follow at
  // about 2, 3 and 4 seconds.
  at(1.05);
  EXPECT_EQ(count(), "3");
  at(3.95);
  EXPECT_EQ(count(), "1");
  EXPECT_TRUE(active(kScreen));
  at(4.05);
  EXPECT_EQ(count(), "0");
  EXPECT_FALSE(active(kScreen));
  ASSERT_TRUE(part_starts(starts));
  EXPECT_EQ(part().levelno, 5);
}

// Switching off at any moment before 0 stops the count at 3.
class SwitchOff : public SuccessScreen, public ::testing::WithParamInterface<double> {};

// The moments run from 0.0, where run_until() has nothing to do, to 2.9, a tenth of a second
// before the advance. The check at 12 s is again measured from first_step.
TEST_P(SwitchOff, StopsTheCountAtThree) {
  complete(4);
  run_until(GetParam());
  int starts = level_starts();
  tap(kSwitch);
  EXPECT_EQ(count(), "3");
  EXPECT_TRUE(switch_off());
  EXPECT_FALSE(Datamanager::isAutoplay);
  EXPECT_EQ(prefs->get_int("isAutoplay"), 0);
  run_until(12);
  EXPECT_EQ(count(), "3");
  EXPECT_TRUE(active(kScreen));
  EXPECT_EQ(level_starts(), starts);
}

INSTANTIATE_TEST_SUITE_P(Moments, SwitchOff, ::testing::Values(0.0, 0.5, 1.5, 2.9),
                         [](const auto& test) {  // "at_1_5s"
                           // Test names may not hold a dot, so 1.5 becomes 15 tenths and then "1"
                           // and "5". Rounding guards against a product just below the whole
                           // number, which a plain cast would cut to the tenth before.
                           const int tenths = static_cast<int>(std::lround(test.param * 10));
                           return "at_" + std::to_string(tenths / 10) + "_" +
                                  std::to_string(tenths % 10) + "s";
                         });

TEST_F(SuccessScreen, SwitchingOffAndOnSeveralTimesMovesOnOnlyOnce) {
  complete(4);
  int starts = level_starts();
  bool on = true;
  double pressed = 0;
  // Off, on, off, on, off, on: every switch-on starts another waiting task.
  for (double t : {0.5, 1.0, 1.5, 2.0, 2.5, 3.0}) {
    run_until(t);
    tap(kSwitch);
    pressed = engine->time();
    on = !on;
    ASSERT_EQ(Datamanager::isAutoplay, on) << "at " << t;
    EXPECT_EQ(prefs->get_int("isAutoplay"), on ? 1 : 0) << "at " << t;
    EXPECT_EQ(switch_on(), on) << "at " << t;
  }
  ASSERT_TRUE(on);
  while (engine->time() + 1e-9 < pressed + 3.95) engine->step();
  EXPECT_TRUE(active(kScreen));
  EXPECT_EQ(level_starts(), starts);
  ASSERT_TRUE(wait_until([&] { return !active(kScreen); }, 0.2));
  EXPECT_NEAR(engine->time() - pressed, 4, 0.05);
  ASSERT_TRUE(part_starts(starts));
  // Gives a task left over from an earlier switch-on time to start a second level.
  run_for(10);
  EXPECT_EQ(level_starts(), starts + 1);
  EXPECT_EQ(gm().levelno, 5);
}

// One reason not to advance: `name` becomes the test's name, and `set` brings the condition about
// in the running game.
struct Block {
  const char* name;
  std::function<void(gamemanager&)> set;
};

class BlockedAdvance : public SuccessScreen, public ::testing::WithParamInterface<Block> {};

// The block is set at 1.5 s, in the middle of the count, yet the count still runs to 0 and the log
// line comes only then. The condition therefore has to be looked at when the count ends. levelno
// is 5 by the end although no part of level 5 has started.
TEST_P(BlockedAdvance, LogsTheStopAndStaysOpen) {
  complete(4);
  run_until(1.5);
  GetParam().set(gm());
  int starts = level_starts();
  run_until(2.95);
  EXPECT_FALSE(logged("Auto play is STOP here"));
  run_until(3.05);
  EXPECT_EQ(count(), "0");
  EXPECT_TRUE(logged("Auto play is STOP here"));
  run_until(10);
  EXPECT_TRUE(active(kScreen));
  EXPECT_EQ(level_starts(), starts);
  EXPECT_EQ(gm().levelno, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockedAdvance,
    ::testing::Values(Block{"level_map", [](gamemanager& g) { g.levelselector->set_active(true); }},
                      Block{"no_connection_popup",
                            [](gamemanager& g) { g.nointernetpopup->set_active(true); }},
                      Block{"isLsopen", [](gamemanager&) { Datamanager::isLsopen = true; }}),
    [](const auto& test) { return std::string(test.param.name); });

// After level 10 the rate popup holds Next and Retry; Close frees them.
class AfterLevelTen : public SuccessScreen, public ::testing::WithParamInterface<const char*> {};

// Autoplay is on, so the count reaches 0 behind the popup and must be stopped there as well as at
// the two buttons. Home stays usable throughout.
TEST_P(AfterLevelTen, TheRatePopupHoldsNextAndRetryUntilClosed) {
  complete(10);
  EXPECT_TRUE(active(kRate));
  EXPECT_FALSE(button_interactable("Next"));
  EXPECT_FALSE(button_interactable("Retry"));
  EXPECT_TRUE(button_interactable("Home"));
  int starts = level_starts();
  run_until(3.05);
  EXPECT_EQ(count(), "0");
  EXPECT_TRUE(logged("Auto play is STOP here"));
  run_until(6);
  EXPECT_TRUE(active(kScreen));
  EXPECT_EQ(level_starts(), starts);

  tap(std::string(kRate) + "/panel/Close");
  // The buttons are free as soon as Close is tapped, while the popup is still animating away.
  EXPECT_TRUE(button_interactable("Next"));
  EXPECT_TRUE(button_interactable("Retry"));
  ASSERT_TRUE(wait_until([&] { return !active(kRate); }, 1));  // after its closing animation
  tap(std::string(kScreen) + "/panel/" + GetParam());
  EXPECT_FALSE(active(kScreen));
  ASSERT_TRUE(part_starts(starts));
  bool next = std::string(GetParam()) == "Next";
  EXPECT_EQ(part().levelno, next ? 11 : 10);
  EXPECT_EQ(part().partno, 1);
  // Only Retry leads back to level 10, so the rest applies to that case alone.
  if (next) return;

  // Completing level 10 again asks again.
  play_to_part(3);
  tap_choice(0);
  ASSERT_TRUE(wait_until([&] { return active(kScreen); }, 60));
  // complete() would launch the game anew, so the second round is played by hand and the popup
  // gets up to a second to appear.
  ASSERT_TRUE(wait_until([&] { return active(kRate); }, 1));
  EXPECT_FALSE(button_interactable("Next"));
  EXPECT_FALSE(button_interactable("Retry"));
}

INSTANTIATE_TEST_SUITE_P(Ways, AfterLevelTen, ::testing::Values("Next", "Retry"),
                         [](const auto& test) { return std::string(test.param); });

struct Passed {
  int level;
  const char* shows;
};

class LevelPassed : public SuccessScreen, public ::testing::WithParamInterface<Passed> {};

// Levels count from 1 and the record from 0: level 3 is entry 2 and stores currentlevel 4. Level
// 20 is entry 19 and stores 21, although no level start follows it.
TEST_P(LevelPassed, IsRecordedShownAndSaved) {
  const auto& c = GetParam();
  complete(c.level);
  auto entry = static_cast<std::size_t>(c.level - 1);
  EXPECT_TRUE(Datamanager::LevelPassed[entry]);
  EXPECT_EQ(find("maincanvas/levelsucces/panel/lvlno")->get_component<engine::Text>()->text(),
            c.shows);
  EXPECT_EQ(prefs->get_int("currentlevel"), c.level + 1);
  // The stored record reads the entry back on the next start.
  auto stored = prefs->get_string("LevelPassed");
  ASSERT_TRUE(stored);
  // Clears the record in memory but keeps its size, so that a true entry after Loaddata() can only
  // have come from the stored text.
  Datamanager::LevelPassed.assign(Datamanager::LevelPassed.size(), false);
  Datamanager::Loaddata();
  EXPECT_TRUE(Datamanager::LevelPassed[entry]);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPassed, ::testing::Values(Passed{3, "3"}, Passed{20, "20"}),
                         [](const auto& test) {
                           return "level_" + std::to_string(test.param.level);
                         });

// The count ends as after other levels, but the tail end video takes the place of a level start,
// so the counter must not move.
TEST_F(SuccessScreen, AfterTheLastLevelAutoplayLeadsToTheTailEnd) {
  complete(20);
  int starts = level_starts();
  run_until(3.05);
  EXPECT_FALSE(active(kScreen));
  EXPECT_TRUE(active("videocanvas/tailendvideo"));
  run_for(3);
  EXPECT_EQ(level_starts(), starts);
}

TEST_F(SuccessScreen, RetryPlaysTheLevelAgainAndKeepsTheStoredProgress) {
  complete(5);
  int starts = level_starts();
  tap(std::string(kScreen) + "/panel/Retry");
  EXPECT_FALSE(active(kScreen));
  EXPECT_TRUE(active("maincanvas/lodingbar"));
  ASSERT_TRUE(part_starts(starts));
  EXPECT_EQ(part().levelno, 5);
  EXPECT_EQ(part().partno, 1);
  EXPECT_EQ(prefs->get_int("currentlevel"), 6);
  EXPECT_EQ(prefs->get_int("Highestlevel"), 6);
  // The count would have ended about 3 s after first_step, which these five seconds cover. A count
  // still running would show as a second start or another levelno.
  run_for(5);  // the closed screen's count does not move on as well
  EXPECT_EQ(level_starts(), starts + 1);
  EXPECT_EQ(gm().levelno, 5);
}

TEST_F(SuccessScreen, HomeGoesToTheLevelMapAndKeepsProgressAndSetting) {
  complete(5);
  int starts = level_starts();
  tap(std::string(kScreen) + "/panel/Home");
  EXPECT_FALSE(active(kScreen));
  EXPECT_TRUE(gm().levelselector->active_self());
  EXPECT_FALSE(active("videocanvas"));
  EXPECT_EQ(prefs->get_int("currentlevel"), 6);
  EXPECT_EQ(prefs->get_int("Highestlevel"), 6);
  EXPECT_EQ(prefs->get_int("isAutoplay"), 1);
  EXPECT_TRUE(Datamanager::isAutoplay);
  // Runs past the moment the count would have reached 0, with autoplay still on, to show that
  // leaving for the map ends it.
  run_for(6);
  EXPECT_EQ(level_starts(), starts);
}

// The test before reads the map's own active flag; this one also takes in its parents, so a map
// switched on inside a hidden parent would not pass.
TEST_F(SuccessScreen, HomeLeavesTheLevelMapOnScreen) {
  complete(5);
  tap(std::string(kScreen) + "/panel/Home");
  EXPECT_TRUE(gm().levelselector->active_in_hierarchy());
}

}  // namespace
}  // namespace game::testing
