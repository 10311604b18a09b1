// What a part start loads and plays: the media of a part, the walk and idle hand-over,
// the level audio and the level-open events.

#include <gmock/gmock.h>

#include <string>

#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

using ::testing::ElementsAre;

class PartStart : public PlayTest {};

TEST_F(PartStart, LevelOnePlaysFilesFromTheShippedFolderWithItsScenePictures) {
  launch_at(1);
  ASSERT_TRUE(wait_for_choices());
  for (const char* slot : {"walk0", "idelvid", "r0", "w0", "idelvid02"}) {
    // Level one reads its videos by URL, whereas the later levels tested below play clips taken
    // from a pack.
    EXPECT_EQ(player(slot)->source, engine::VideoSource::Url) << slot;
  }
  EXPECT_EQ(player("idelvid")->url, "/media/videos/level1/part1/Level1Part1_idelvid.mp4");
  EXPECT_EQ(part().audio->clip, part().level1bg);
  auto* picture = find("maincanvas/s1/wrong/picture")->get_component<engine::Image>();
  ASSERT_NE(picture->sprite(), nullptr);
  EXPECT_EQ(picture->sprite()->name, "Level1_Part1_wrong");
  EXPECT_FALSE(active("maincanvas/home"));
}

TEST_F(PartStart, LaterLevelsPlayPackClipsAndPutPackPicturesOnTheirButtons) {
  launch_at(6);
  play_to_part(2);  // level 6 part 2 has three choices
  EXPECT_EQ(player("idelvid")->source, engine::VideoSource::Clip);
  EXPECT_EQ(player("idelvid")->clip->name, "Level6Part2_idelvid");
  EXPECT_EQ(player("walk0")->clip, nullptr);  // loaded, never played, then emptied
  EXPECT_EQ(part().audio->clip->name, "LevelAudio6");
  // The two arrays run in parallel: expected[i] is the picture that belongs on buttons[i].
  const char* expected[] = {"Level6Part2right", "Level6Part2wrong", "Level6Part2wrong1"};
  const char* buttons[] = {"right", "wrong", "wrong1"};
  for (int i = 0; i < 3; ++i) {
    auto* image = find(std::string("maincanvas/s2/") + buttons[i] + "/picture")
                      ->get_component<engine::Image>();
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite()->name, expected[i]);
  }
  EXPECT_TRUE(active("maincanvas/home"));
  EXPECT_TRUE(active("videocanvas/partctrl/wrong2"));
}

TEST_F(PartStart, LevelSixPartOneIdlesAtAQuarterVolume) {
  launch_at(6);
  ASSERT_TRUE(wait_for_choices());
  // The quarter volume belongs to part 1 alone. The check after play_to_part(2) makes sure it is
  // put back to full and does not carry over.
  EXPECT_FLOAT_EQ(player("idelvid")->direct_audio_volume(0), 0.25f);
  play_to_part(2);
  EXPECT_FLOAT_EQ(player("idelvid")->direct_audio_volume(0), 1.0f);
}

TEST_F(PartStart, TheLoadingBarStaysUntilTheWalkPictureMoves) {
  launch_at(2);
  ASSERT_TRUE(wait_until([&] { return level_starts() == 1; }));
  EXPECT_TRUE(active("maincanvas/lodingbar"));
  ASSERT_TRUE(wait_until([&] { return picture_moving("walk0"); }));
  // The bar is still up in the frame where movement is first seen; the two steps below give it
  // time to go.
  EXPECT_TRUE(active("maincanvas/lodingbar"));
  engine->step();
  engine->step();
  EXPECT_FALSE(active("maincanvas/lodingbar"));
}

// Idle clips are 6 s: the next player starts 0.35 s before the end of the one on screen.
TEST_F(PartStart, IdlePlayersTakeTurnsAndEveryPartBeginsWithTheFirst) {
  launch_at(3);
  ASSERT_TRUE(wait_until([&] { return picture_moving("idelvid"); }));
  // Zero point for the times in plays: the moment the first idle picture is seen moving, not the
  // moment its player was started.
  double moving = engine->time();
  std::vector<std::pair<double, std::string>> plays;
  // Steps the engine for limit seconds and records a player only when it changes from stopped to
  // playing. A player already running when the call begins is not recorded, so the first idelvid
  // play does not appear in plays.
  auto watch = [&](double limit) {
    bool was1 = player("idelvid")->is_playing(), was2 = player("idelvid02")->is_playing();
    double end = engine->time() + limit;
    while (engine->time() < end) {
      engine->step();
      bool now1 = player("idelvid")->is_playing(), now2 = player("idelvid02")->is_playing();
      if (now1 && !was1) plays.emplace_back(engine->time() - moving, "idelvid");
      if (now2 && !was2) plays.emplace_back(engine->time() - moving, "idelvid02");
      was1 = now1;
      was2 = now2;
    }
  };
  // Hand-overs are due at about 5.65 s and 11.3 s, so a 12 s window holds two of them; the third
  // would come at about 16.95 s.
  watch(12);
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].second, "idelvid02");
  // 6 s less the 0.35 s lead gives 5.65 s, with a tolerance of two frames at 60 per second.
  EXPECT_NEAR(plays[0].first, 5.65, 2.0 / 60 + 1e-6);  // tasks see a frame the frame after
  EXPECT_EQ(plays[1].second, "idelvid");
  EXPECT_EQ(part().switchno, 1);

  // One more hand-over (an odd number in all), then the next part.
  plays.clear();
  // Carries on from about 12 s to 17.8 s, which takes in the third hand-over but not a fourth.
  // switchno is then -1, where it was 1 after two.
  watch(5.8);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(part().switchno, -1);
  int started = level_starts();
  tap_choice(0);
  ASSERT_TRUE(wait_until([&] { return level_starts() > started; }));
  ASSERT_TRUE(wait_until([&] { return picture_moving("idelvid"); }));
  moving = engine->time();
  plays.clear();
  watch(6);
  ASSERT_EQ(plays.size(), 1u);
  // The previous part ended with idelvid02 as the last to start. If the turn were carried over,
  // idelvid would come next; idelvid02 here shows that the new part began with idelvid again.
  EXPECT_EQ(plays[0].second, "idelvid02");
}

TEST_F(PartStart, AChoiceDuringTheFirstIdlePlayLetsNoHandOverHappen) {
  launch_at(3);
  ASSERT_TRUE(wait_for_choices());
  tap_choice(1);
  // Longer than the 5.65 s to the first hand-over, so one that had not been cancelled would have
  // come due by now.
  run_for(8);
  EXPECT_FALSE(player("idelvid02")->is_playing());
}

struct AudioCase {
  int level;
  // Seconds between the loading bar going away and the start of the level audio.
  double delay;
};

class LevelAudio : public PlayTest, public ::testing::WithParamInterface<AudioCase> {};

TEST_P(LevelAudio, StartsAfterTheLoadingBarHasGone) {
  launch_at(GetParam().level);
  ASSERT_TRUE(wait_until([&] { return level_starts() == 1 && !active("maincanvas/lodingbar"); }));
  // Checks a narrow window around the delay: for level 2 the audio must be silent at 4.9 s and
  // playing at 5.1 s.
  run_for(GetParam().delay - 0.1);
  EXPECT_FALSE(part().audio->is_playing());
  run_for(0.2);
  EXPECT_TRUE(part().audio->is_playing());
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelAudio, ::testing::Values(AudioCase{1, 10}, AudioCase{2, 5}),
                         [](const auto& test) {
                           return "level_" + std::to_string(test.param.level);
                         });

TEST_F(PartStart, MuteAndUnmuteLeaveWhatTheSettingsKeepOffAlone) {
  launch_at(2, [](engine::PreferenceStore& p) { p.set_int("isMusicOn", 0); });
  ASSERT_TRUE(wait_for_choices());
  // Past the 5 s audio delay of level 2, so the silence comes from the setting and not from
  // checking too early.
  run_for(6);
  EXPECT_FALSE(part().audio->is_playing());
  // Muting reaches the first idle player but leaves the second alone, and it does not touch the
  // audio source that the music setting keeps off. Unmuting must not enable that source either.
  part().mutelevelaudio();
  EXPECT_TRUE(player("idelvid")->direct_audio_mute(0));
  EXPECT_FALSE(player("idelvid02")->direct_audio_mute(0));
  EXPECT_FALSE(part().audio->mute);
  part().unmutelevelaudio();
  EXPECT_FALSE(player("idelvid")->direct_audio_mute(0));
  EXPECT_FALSE(part().audio->enabled());
}

TEST_F(PartStart, LaterPartsKeepTheLevelAudioRunning) {
  launch_at(2);
  ASSERT_TRUE(wait_for_choices());
  // The level audio of level 2 starts 5 s after the loading bar goes, so it is running by now and
  // its position can be noted.
  run_for(6);
  ASSERT_TRUE(part().audio->is_playing());
  double into = part().audio->time();
  play_to_part(2);
  EXPECT_TRUE(part().audio->is_playing());
  EXPECT_GT(part().audio->time(), into);
}

TEST_F(PartStart, LevelOpenEventsGoOutOncePerLevelPerInstallation) {
  // Marks level 6 as already opened, in the same form the game stores for level 7 below. The last
  // step of the test relies on it.
  launch_at(7, [](engine::PreferenceStore& p) { p.set_string("Level - 6", "Saved"); });
  ASSERT_TRUE(wait_for_choices());
  EXPECT_THAT(handles.analytics->events(), ElementsAre("LevelNo_7"));
  ASSERT_EQ(handles.attribution->events().size(), 1u);
  EXPECT_EQ(handles.attribution->events()[0].name, "Level - 7");
  EXPECT_EQ(handles.attribution->events()[0].parameters.at("Opened"), "");
  EXPECT_EQ(prefs->get_string("Level - 7"), "Saved");
  play_to_part(2);  // a later part of the level sends nothing more
  EXPECT_EQ(handles.analytics->events().size(), 1u);

  // Level number, part number and Datamanager::Currentlevel are set together before startpart(),
  // so that they agree on level 6.
  gm().levelno = 6;  // a level opened before
  gm().partno = 1;
  Datamanager::Currentlevel = 6;
  gm().startpart();
  // Waits until the new part is really up; counting events earlier could pass before level 6 had a
  // chance to send one.
  ASSERT_TRUE(wait_until([&] { return part().levelno == 6 && panel() != nullptr; }));
  EXPECT_EQ(handles.analytics->events().size(), 1u);
}

}  // namespace
}  // namespace game::testing
