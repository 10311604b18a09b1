/*
 * Runs the real "Game" scene from start-up to the end of the game and checks what is on screen,
 * stored and logged. A test seeds the preference store before the first frame, launches, moves
 * simulated time on and then reads the scene. Timed events are caught between two checks, one just
 * before and one just after they are due, so the steps of a test add up and can't be reordered.
 * The tail-end and screen tests launch in SetUp past the intro at level 4, with level 6 as the
 * highest reached.
 */
#include <gmock/gmock.h>

#include "engine/media/video_player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/ui_system.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"
#include "game_scene_fixture.h"

namespace game::testing {
namespace {

// The current and highest levels differ on purpose, so that a test can tell which of the two a
// value came from.
void seed_second_launch(engine::PreferenceStore& prefs) {
  prefs.set_int("introplayed", 1);
  prefs.set_int("currentlevel", 4);
  prefs.set_int("Highestlevel", 6);
}

using ::testing::ElementsAre;

class StartUp : public GameSceneTest {
 protected:
  // The keys of start-up; the background downloader's pack keys are its own business.
  std::vector<std::string> stored_keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : prefs->values()) {
      // The downloader stores its keys as "set" and a number while the game runs; left in, they
      // would make the exact lists below depend on how far it has got.
      if (!key.starts_with("set")) keys.push_back(key);
    }
    return keys;
  }
};

TEST_F(StartUp, FirstLaunchPlaysTheIntroThenStartsLevelOne) {
  launch_game(1080, 1920);
  EXPECT_EQ(gm().bundelname, "set");
  EXPECT_EQ(Datamanager::gm.get(), &gm());
  EXPECT_EQ(engine->platform().device->sleep_timeout(), engine::kSleepNever);
  EXPECT_FALSE(engine->platform().device->multi_touch());
  EXPECT_EQ(gm().totallevels, 20);
  EXPECT_FALSE(active("maincanvas/succes1"));
  EXPECT_FALSE(active("maincanvas/levelsucces"));
  EXPECT_TRUE(active("videocanvas/intro"));
  // ElementsAre checks the order too: the keys come in byte order, with the capital H ahead of the
  // lower-case names.
  EXPECT_THAT(stored_keys(), ElementsAre("Highestlevel", "currentlevel"));

  // Stops 0.1 s short of the clip's end. As "introplayed" is not stored yet, a launch cut off here
  // would play the intro again next time.
  run_for(7.9);
  EXPECT_EQ(level_starts(), 0);
  EXPECT_FALSE(prefs->has("introplayed"));

  run_for(0.2);  // the intro's clip is 8 s long
  EXPECT_EQ(prefs->get_int("introplayed"), 1);
  // find also returns inactive objects, so null means that the intro is gone and not merely
  // hidden.
  EXPECT_EQ(find("videocanvas/intro"), nullptr);
  EXPECT_TRUE(active("maincanvas/lodingbar"));
  EXPECT_EQ(part().levelno, 1);
  EXPECT_EQ(part().partno, 1);
  EXPECT_THAT(stored_keys(), ElementsAre("Highestlevel", "currentlevel", "introplayed"));
  run_for(0.6);  // level 1 needs no pack: the part starts 0.2 + 0.4 s later
  EXPECT_EQ(level_starts(), 1);
}

// The intro's soundtrack is music: it is silent while music is off, from its first frame,
// and follows a change of the setting made during the intro.
TEST_F(StartUp, TheIntrosSoundFollowsTheMusicSetting) {
  launch_game(1080, 1920, [](engine::PreferenceStore& p) { p.set_int("isMusicOn", 0); });
  auto* intro = find("videocanvas/intro")->get_component<engine::VideoPlayer>();
  // Music off mutes the clip but does not stop it: the intro still has to run to its end to start
  // the level.
  EXPECT_TRUE(intro->is_playing());
  EXPECT_TRUE(intro->direct_audio_mute(0));
  // Changed in the running state and not in the store, so the player must look at the setting
  // again while it plays.
  Datamanager::isMusicOn = true;
  engine->step();
  EXPECT_FALSE(intro->direct_audio_mute(0));
}

TEST_F(StartUp, SecondLaunchSkipsTheIntroAndStartsTheSavedLevelAtOnce) {
  launch_game(1536, 2048, seed_second_launch);
  // Checked right after the first frame, without the intro's wait.
  EXPECT_EQ(part().levelno, 4);
  EXPECT_EQ(gm().countlevel, 6);
  EXPECT_EQ(find("videocanvas/intro"), nullptr);
}

TEST_F(StartUp, TheIntroControlAppearsAfterThreeSecondsAndEndsTheIntroOnce) {
  launch_game();
  // Checks at 2.9 s and 3.1 s enclose the moment the control appears.
  run_for(2.9);
  EXPECT_FALSE(active("videocanvas/intro/introcontrol"));
  run_for(0.2);
  ASSERT_TRUE(active("videocanvas/intro/introcontrol"));
  auto rect = engine::screen_rect(*find("videocanvas/intro/introcontrol"));
  ASSERT_TRUE(rect);
  // Press and release at one point, both posted before a single step, make a whole click within
  // one frame.
  engine->post_pointer({engine::PointerEvent::Kind::Press, rect->center(), 0});
  engine->post_pointer({engine::PointerEvent::Kind::Release, rect->center(), 0});
  engine->step();
  EXPECT_TRUE(SoundManager::instance->optionbtn->is_playing());
  // More than the 0.2 + 0.4 s a level without a pack needs to start.
  run_for(0.7);
  EXPECT_EQ(level_starts(), 1);
  // Brings the time to about 13.8 s, well past the end of the 8 s clip, where a call still pending
  // would have started the level again.
  run_for(10);  // the intro's own delayed call was cancelled
  EXPECT_EQ(level_starts(), 1);
  EXPECT_EQ(prefs->get_int("introplayed"), 1);
}

struct RatioCase {
  int width, height;
  float match;  // 0 fits the reference width, 1 its height
};

class ScreenRatio : public GameSceneTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(ScreenRatio, BothScalersFitHeightUpToOneAndAHalfElseWidth) {
  launch_game(GetParam().width, GetParam().height);
  // Exact comparison is fine here, since the expected match is either 0 or 1 and nothing between.
  EXPECT_EQ(gm().videocanvasscaler->match_width_or_height(), GetParam().match);
  EXPECT_EQ(gm().maincanvasscaler->match_width_or_height(), GetParam().match);
}

// The ratio is height over width: 1920/1080 is about 1.78 and fits the width, 2048/1536 is about
// 1.33 and fits the height. 1500/1000 is exactly 1.5 and still fits the height, while one pixel
// more tips it over. A landscape screen, at about 0.56, fits the height.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenRatio,
                         ::testing::Values(RatioCase{1080, 1920, 0}, RatioCase{1536, 2048, 1},
                                           RatioCase{1000, 1500, 1}, RatioCase{1000, 1501, 0},
                                           RatioCase{1920, 1080, 1}),
                         [](const auto& test) {
                           return std::to_string(test.param.width) + "x" +
                                  std::to_string(test.param.height);
                         });

struct StoredLevelCase {
  int stored;
  int starts_at;
};

class StoredLevel : public GameSceneTest, public ::testing::WithParamInterface<StoredLevelCase> {};

TEST_P(StoredLevel, OutOfRangeLevelsStartAtLevelOne) {
  launch_game(1080, 1920, [](engine::PreferenceStore& store) {
    store.set_int("introplayed", 1);
    // GetParam is a static member, so the lambda can call it without capturing the test.
    store.set_int("currentlevel", GetParam().stored);
  });
  EXPECT_EQ(part().levelno, GetParam().starts_at);
  EXPECT_EQ(part().partno, 1);
}

// Levels 1 to 20 are kept. 0 and -5 lie below the range and 25 above it, so they fall back to 1;
// 20 shows that the last level still counts as valid.
INSTANTIATE_TEST_SUITE_P(Cases, StoredLevel,
                         ::testing::Values(StoredLevelCase{0, 1}, StoredLevelCase{-5, 1},
                                           StoredLevelCase{25, 1}, StoredLevelCase{7, 7},
                                           StoredLevelCase{20, 20}),
                         [](const auto& test) {
                           int stored = test.param.stored;
                           // A test name can't hold a minus sign, so -5 becomes "minus5".
                           return (stored < 0 ? "minus" + std::to_string(-stored)
                                              : std::to_string(stored));
                         });

class TailEnd : public GameSceneTest {
 protected:
  void SetUp() override {
    // The base class goes first: it resets the process-wide state, which would undo the launch if
    // it ran afterwards.
    GameSceneTest::SetUp();
    launch_game(1080, 1920, seed_second_launch);
  }
  engine::VideoPlayer& tailend_player() {
    return *find("videocanvas/tailendvideo")->get_component<engine::VideoPlayer>();
  }
  void load_last_pack() {
    // Asks the delivery directly, without waiting for the downloader to work its way up to the
    // last pack. The loop has no time limit and ends only when the request is done.
    auto request = packs->retrieve("set20");
    while (!request->done()) engine->step();
    // startpart looks for the last pack in this slot, so it must be filled before the tail end
    // starts.
    Datamanager::set[20] = request->pack();
  }
};

TEST_F(TailEnd, PlaysTheLastPacksVideoThenEndsTheGame) {
  load_last_pack();
  // One past the 20 levels, which makes startpart play the tail end instead of starting a part.
  gm().levelno = 21;
  gm().startpart();
  EXPECT_EQ(gm().bgImage->color(), engine::Color::black());
  EXPECT_TRUE(active("videocanvas/tailendvideo"));
  EXPECT_EQ(tailend_player().clip->name, "tailendvideo");
  auto* display = find("videocanvas/tailendvideo")->get_component<engine::RawImage>();

  // The player is active from the start but waits 1 s before it plays; this check comes 0.05 s
  // before that.
  run_for(0.95);
  EXPECT_FALSE(tailend_player().is_playing());
  run_for(0.1);  // 1 s after the start it plays; its first frame is out 50 ms later
  EXPECT_TRUE(tailend_player().is_playing());
  run_for(0.1);
  EXPECT_TRUE(display->enabled());
  EXPECT_FALSE(active("maincanvas/lodingbar"));

  // The game ends 2 s before the 12 s clip does.
  run_for(9.5);
  // 10.65 s after startpart. The clip began at 1 s and the game ends about 10 s into it, so the
  // popup is due shortly after 11 s; the next step goes to 11.15 s.
  EXPECT_FALSE(active("maincanvas/finalpopup"));
  run_for(0.5);
  EXPECT_TRUE(active("maincanvas/finalpopup"));
  EXPECT_FALSE(active("videocanvas/tailendvideo"));
  EXPECT_FALSE(display->enabled());
  // The game goes back to level 1 both in memory and in the store, so a new launch would begin
  // there too.
  EXPECT_EQ(gm().levelno, 1);
  EXPECT_EQ(Datamanager::Currentlevel, 1);
  EXPECT_EQ(prefs->get_int("currentlevel"), 1);
  EXPECT_EQ(prefs->get_int("Highestlevel"), 6);  // unchanged
}

TEST_F(TailEnd, WithoutTheLastPackTheGameEndsAtOnceWithALogLine) {
  gm().levelno = 21;
  gm().startpart();
  // Checked without running a frame: with no pack to play from, startpart itself goes on to the
  // final popup.
  EXPECT_TRUE(active("maincanvas/finalpopup"));
  EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("tailendvideo")));
  EXPECT_EQ(Datamanager::Currentlevel, 1);
}

// A last pack whose tail-end clip has no pictures, as a damaged download would.
class BrokenLastPack final : public engine::LevelPack {
 public:
  const std::string& name() const override { return name_; }
  // The pack reports itself as loaded, so the test reaches the clip without pictures and not the
  // missing-pack path above.
  bool loaded() const override { return true; }
  std::shared_ptr<engine::VideoClip> load_video(std::string_view asset) const override {
    // Any other asset is missing from this pack, as null.
    if (asset != "tailendvideo") return nullptr;
    return std::make_shared<engine::VideoClip>(engine::VideoClip{"tailendvideo", 30, 0, {}});
  }
  std::shared_ptr<engine::Sprite> load_sprite(std::string_view) const override { return nullptr; }
  std::shared_ptr<engine::AudioClip> load_audio(std::string_view) const override { return nullptr; }
  void unload() override {}

 private:
  std::string name_ = "set20";
};

TEST_F(TailEnd, AVideoThatShowsNoPictureStillEndsTheGame) {
  Datamanager::set[20] = std::make_shared<BrokenLastPack>();
  gm().levelno = 21;
  gm().startpart();
  // A working video would end the game only after about 11 s, so a popup by 7 s shows that the
  // wait for a picture was given up.
  run_for(7);
  EXPECT_TRUE(active("maincanvas/finalpopup"));
  EXPECT_FALSE(active("videocanvas/tailendvideo"));
  EXPECT_EQ(Datamanager::Currentlevel, 1);
  EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr("shows no picture")));
}

class Screens : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    launch_game(1080, 1920, seed_second_launch);
  }
};

TEST_F(Screens, LoadHomePageShowsTheMapAndHidesThePlayingScreen) {
  // Both are switched on first, so that the home page has something to hide.
  find("maincanvas/nointernetpopup")->set_active(true);
  part().s1->set_active(true);
  gm().loadhomepage();
  EXPECT_TRUE(active("levelselector"));
  EXPECT_FALSE(active("maincanvas"));
  EXPECT_FALSE(active("videocanvas"));
  // With maincanvas hidden everything below it is inactive anyway; active_self shows that each
  // object was switched off itself and won't come back with the canvas.
  EXPECT_FALSE(find("maincanvas/lodingbar")->active_self());
  EXPECT_FALSE(find("maincanvas/nointernetpopup")->active_self());
  EXPECT_FALSE(part().s1->active_self());
}

TEST_F(Screens, DisablesuccesClearsTicksCrossesHomeAndOutcomeClips) {
  for (auto* indicator : {part().succes1.get(), part().succes2.get(), part().succes3.get()}) {
    // The indicator and both its children are on, a state that shows whether each of them is
    // cleared or kept.
    indicator->set_active(true);
    indicator->child(0).set_active(true);
    indicator->child(1).set_active(true);
  }
  part().home->set_active(true);
  gm().disablesucces();
  for (auto* indicator : {part().succes1.get(), part().succes2.get(), part().succes3.get()}) {
    // Only the marks inside go; the indicator itself stays on, ready for the next result.
    EXPECT_TRUE(indicator->active_self());
    EXPECT_FALSE(indicator->child(0).active_self());
    EXPECT_FALSE(indicator->child(1).active_self());
  }
  EXPECT_FALSE(part().home->active_self());
  for (const char* slot : {"r0", "w0", "wrong2", "wroung1loop", "wroung2loop"}) {
    EXPECT_FALSE(find(std::string("videocanvas/partctrl/") + slot)->active_self()) << slot;
  }
  // The one slot that must stay on while the outcome clips around it are switched off.
  EXPECT_TRUE(find("videocanvas/partctrl/idelvid")->active_self());
}

TEST_F(Screens, LoadingbarShowsAndHides) {
  gm().loadingbar(true);
  EXPECT_TRUE(active("maincanvas/lodingbar"));
  gm().loadingbar(false);
  EXPECT_FALSE(active("maincanvas/lodingbar"));
}

}  // namespace
}  // namespace game::testing
