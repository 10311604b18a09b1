// The game manager's sequencing: how a part's pack is made ready, when the part starts,
// and how a completed level is recorded.

#include <gmock/gmock.h>

#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test drives gm() directly on a launched game and judges the outcome by the number of level
// starts, the pack names requested so far and the stored preferences.
class Sequencing : public PlayTest {
 protected:
  // Seconds from a startpart of the current level and part to its Startlevel.
  double time_to_start() {
    // The count is read before the ask, so a start made inside startpart itself would still be
    // noticed.
    int before = level_starts();
    double asked = engine->time();
    gm().startpart();
    EXPECT_TRUE(wait_until([&] { return level_starts() > before; }, 30));
    return engine->time() - asked;
  }
};

TEST_F(Sequencing, LevelOnePartsStartAboutAHalfSecondAfterTheAsk) {
  launch_at(1);
  ASSERT_TRUE(wait_for_choices());
  for (int p : {1, 2, 3}) {
    gm().partno = p;
    EXPECT_NEAR(time_to_start(), 0.6, 0.05) << "part " << p;
  }
  // Level 1 plays all three parts without requesting any pack.
  EXPECT_THAT(packs->retrievals(), IsEmpty());
}

TEST_F(Sequencing, AKnownPackIsRequestedOnceAfterARestartAndKeptForTheLaterParts) {
  launch_at(6);
  EXPECT_THAT(packs->retrievals(), ElementsAre("set6"));
  run_for(1.9);
  EXPECT_EQ(level_starts(), 0);  // the request takes 2 s
  // One start is the whole count since launch, and it must come between 1.9 s and 3.9 s.
  ASSERT_TRUE(wait_until([&] { return level_starts() == 1; }, 2));
  ASSERT_NE(gm().ab, nullptr);
  EXPECT_EQ(Datamanager::set[6], gm().ab);
  play_to_part(3);
  EXPECT_THAT(packs->retrievals(), ElementsAre("set6"));
  EXPECT_TRUE(gm().ab->loaded());
}

TEST_F(Sequencing, APackLoadedInThisRunIsTakenFromItsSlot) {
  launch_at(6);
  ASSERT_TRUE(wait_for_choices());
  gm().levelno = 7;  // set7 loaded earlier in this run
  gm().partno = 1;
  // Level 6's loaded pack is put into slot 7 and ab is cleared, so the slot is the one place
  // startpart can take it from. A request would add "set7" to the list and cost more than 0.6 s.
  auto pack = Datamanager::set[6];
  Datamanager::set[7] = pack;
  gm().ab = nullptr;
  double t = time_to_start();
  EXPECT_NEAR(t, 0.6, 0.05);
  EXPECT_THAT(packs->retrievals(), ElementsAre("set6"));
}

TEST_F(Sequencing, RetryingALevelUnloadsItsPackAndAsksForItAgain) {
  launch_at(5);
  ASSERT_TRUE(wait_for_choices());
  auto first = gm().ab;
  gm().partno = 1;
  gm().startpart();
  // The old pack is dropped inside startpart, before another frame runs.
  EXPECT_FALSE(first->loaded());
  EXPECT_TRUE(Datamanager::is_empty(Datamanager::set[5]));
  ASSERT_TRUE(wait_until([&] { return level_starts() == 2; }, 5));
  EXPECT_THAT(packs->retrievals(), ElementsAre("set5", "set5"));
  EXPECT_TRUE(gm().ab->loaded());
}

TEST_F(Sequencing, ChangepartAfterTheLastPartDoesNothing) {
  launch_at(1);
  ASSERT_TRUE(wait_for_choices());
  gm().partno = 3;
  int starts = level_starts();
  gm().changepart();
  // Two seconds is well beyond the 0.6 s a start takes.
  run_for(2);
  EXPECT_EQ(gm().partno, 3);
  EXPECT_EQ(level_starts(), starts);
}

TEST_F(Sequencing, CompletingTheLastLevelLeadsToTheTailEnd) {
  launch_at(20);
  ASSERT_TRUE(wait_for_choices());
  // 21 is one past the last level; updatedata stores it, and startpart then shows the tail end.
  gm().countlevel = 21;
  gm().updatedata();
  EXPECT_EQ(gm().levelno, 21);
  EXPECT_EQ(gm().partno, 1);
  EXPECT_EQ(prefs->get_int("currentlevel"), 21);
  EXPECT_EQ(prefs->get_int("Highestlevel"), 21);
  gm().startpart();
  EXPECT_TRUE(active("videocanvas/tailendvideo"));
}

}  // namespace
}  // namespace game::testing
