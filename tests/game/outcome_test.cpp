// The outcomes of a choice, timed from the moment the outcome clip shows its first
// pictures, on the synthetic content (right clip: tick time + 3 s; wrong clips: 8 s).

#include <gmock/gmock.h>

#include <string>

#include "engine/ui/animator.h"
#include "engine/ui/raw_image.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "game/screens/sound_manager.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

class Outcome : public PlayTest {
 protected:
  // Runs until `t` seconds after `origin`.
  void run_until(double origin, double t) {
    while (engine->time() + 1e-9 < origin + t) engine->step();
  }
  bool animator_closing(std::string_view button) const {
    auto* o = find(button);
    return o && o->get_component<engine::Animator>()->get_bool("btnclose");
  }
};

TEST_F(Outcome, RightChoiceInTheLastPartOfLevelFourPassesTheLevel) {
  launch_at(4);
  play_to_part(3);
  ASSERT_TRUE(active("maincanvas/s2"));  // level 4 part 3 has three choices
  tap_choice(0);
  ASSERT_TRUE(wait_until([&] { return showing_first_pictures("r0"); }));
  engine->step();  // the outcome task sees the first pictures in the next frame
  double shown = engine->time();
  EXPECT_FALSE(active("videocanvas/partctrl/idelvid"));
  EXPECT_FALSE(active("videocanvas/partctrl/idelvid02"));

  run_until(shown, 18.95);
  EXPECT_FALSE(active("maincanvas/succes3/tick"));
  run_until(shown, 19.05);  // timeofright of level 4 part 3
  EXPECT_TRUE(active("maincanvas/succes3/tick"));
  EXPECT_TRUE(active("maincanvas/s2/right/mark"));

  run_until(shown, 20.95);
  EXPECT_FALSE(active("maincanvas/levelsucces"));
  EXPECT_FALSE(animator_closing("maincanvas/s2/right"));
  run_until(shown, 21.05);  // R - 1 (the clip is 22 s) and tick + 2
  EXPECT_TRUE(active("maincanvas/levelsucces"));
  EXPECT_TRUE(animator_closing("maincanvas/s2/right"));
  EXPECT_FALSE(active("maincanvas/s2/right/mark"));
  EXPECT_EQ(gm().levelno, 5);
  EXPECT_EQ(gm().partno, 1);
  EXPECT_EQ(prefs->get_int("currentlevel"), 5);
  EXPECT_EQ(prefs->get_int("Highestlevel"), 5);
  EXPECT_TRUE(Datamanager::LevelPassed[3]);
  EXPECT_EQ(part().audio->clip, nullptr);  // the level audio is released

  run_until(shown, 22.95);
  EXPECT_TRUE(active("maincanvas/s2"));
  run_until(shown, 23.05);  // part 3 cancels nothing: the panel hides after the screen shows
  EXPECT_FALSE(active("maincanvas/s2"));
}

TEST_F(Outcome, RightChoiceInAnEarlierPartStartsTheNextPartAndCancelsTheRest) {
  launch_at(1);
  ASSERT_TRUE(wait_for_choices());
  tap_choice(0);
  ASSERT_TRUE(wait_until([&] { return showing_first_pictures("r0"); }));
  engine->step();  // the outcome task sees the first pictures in the next frame
  double shown = engine->time();
  run_until(shown, 5.05);  // level 1 part 1: tick at 5 s, clip 8 s
  EXPECT_TRUE(active("maincanvas/succes1/tick"));
  run_until(shown, 7.05);  // R - 1: part 2 is under way and both panels are hidden
  EXPECT_EQ(gm().partno, 2);
  EXPECT_EQ(panel(), nullptr);
  run_until(shown, 9.05);  // the panel hide at tick + 4 was cancelled with the part
  EXPECT_FALSE(part().is_invoking("btns"));
  EXPECT_FALSE(active("maincanvas/levelsucces"));
}

struct WrongCase {
  const char* name;
  int button;
  const char* clip;
  const char* loop;
  const char* mark;
};

class WrongOutcome : public Outcome, public ::testing::WithParamInterface<WrongCase> {};

TEST_P(WrongOutcome, EndsInTheGameOverScreenOnItsTimeline) {
  const auto& c = GetParam();
  launch_at(4);
  play_to_part(3);
  int vibrations = handles.device->vibrations();
  tap_choice(c.button);
  ASSERT_TRUE(wait_until([&] { return showing_first_pictures(c.clip); }));
  engine->step();  // the outcome task sees the first pictures in the next frame
  double shown = engine->time();
  EXPECT_TRUE(active(std::string("videocanvas/partctrl/") + c.loop));
  EXPECT_FALSE(active("videocanvas/partctrl/idelvid"));
  const auto* loop_display =
      find(std::string("videocanvas/partctrl/") + c.loop)->get_component<engine::RawImage>();
  EXPECT_FALSE(loop_display->enabled());  // the outcome clip is what shows

  run_until(shown, 3.95);
  EXPECT_FALSE(active(c.mark));
  run_until(shown, 4.05);  // L - 4
  EXPECT_TRUE(active(c.mark));
  run_until(shown, 5.95);
  EXPECT_FALSE(active("maincanvas/gameover"));
  run_until(shown, 6.05);  // L - 2
  EXPECT_TRUE(active("maincanvas/gameover"));
  EXPECT_TRUE(active("maincanvas/succes3/cross"));
  EXPECT_EQ(handles.device->vibrations(), vibrations + 1);
  EXPECT_TRUE(SoundManager::instance->gameover->is_playing());
  EXPECT_FALSE(player(c.loop)->is_playing());
  run_until(shown, 7.55);  // L - 0.5
  EXPECT_TRUE(player(c.loop)->is_playing());
  // The loop is shown from its first picture on, behind the game-over screen: no frozen
  // last picture of the outcome clip.
  run_until(shown, 7.7);
  EXPECT_TRUE(loop_display->enabled());
  EXPECT_EQ(gm().levelno, 4);  // nothing recorded
  EXPECT_EQ(prefs->get_int("currentlevel"), 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, WrongOutcome,
                         ::testing::Values(WrongCase{"wrong", 1, "w0", "wroung1loop",
                                                     "maincanvas/s2/wrong/mark"},
                                           WrongCase{"second_wrong", 2, "wrong2", "wroung2loop",
                                                     "maincanvas/s2/wrong1/mark"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Outcome, WithVibrationAndSoundsOffTheGameOverIsSilentAndStill) {
  launch_at(1, [](engine::PreferenceStore& p) {
    p.set_int("isVibrate", 0);
    p.set_int("isSoundFx", 0);
  });
  ASSERT_TRUE(wait_for_choices());
  for (const char* slot : {"walk0", "idelvid", "r0", "w0"}) {
    EXPECT_TRUE(player(slot)->direct_audio_mute(0)) << slot;
  }
  tap_choice(1);
  ASSERT_TRUE(wait_until([&] { return active("maincanvas/gameover"); }, 30));
  EXPECT_EQ(handles.device->vibrations(), 0);
  EXPECT_FALSE(SoundManager::instance->gameover->is_playing());
}

// On slow-motion levels the outcome waits for the end of the idle clip on screen.
class SlowMotion : public Outcome, public ::testing::WithParamInterface<int> {};

TEST_P(SlowMotion, TheOutcomeStartsWhenTheIdleClipEnds) {
  launch_at(GetParam());
  ASSERT_TRUE(wait_for_choices());
  ASSERT_TRUE(wait_until([&] { return picture_moving("idelvid"); }));
  run_for(1);  // 1 s into the idle clip (6 s)
  tap_choice(0);
  EXPECT_TRUE(part().nofunctioncalled);
  run_for(4.5);
  EXPECT_FALSE(player("r0")->is_playing());
  ASSERT_TRUE(wait_until([&] { return player("r0")->is_playing(); }, 2));
  EXPECT_TRUE(wait_until([&] { return active("maincanvas/succes1/tick"); }, 30));
}

INSTANTIATE_TEST_SUITE_P(Levels, SlowMotion, ::testing::Values(9, 10),
                         [](const auto& test) { return "level_" + std::to_string(test.param); });

}  // namespace
}  // namespace game::testing
