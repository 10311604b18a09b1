// Faults found by playing: screens without a way on, and screens that show the wrong thing.
// Each case plays the real "Game" scene up to the moment of the fault and checks what the
// player can see and reach (a tap at a button's centre must reach it through hit testing).

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/media/audio_source.h"
#include "engine/observer.h"
#include "engine/ui/layout.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/content/media_names.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "game/screens/levelsucces.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

// Counts the starts of each audio source, by its object's path.
class SoundCounter final : public engine::EngineObserver {
 public:
  void on_audio_play(const engine::AudioSource& source) override {
    ++plays[source.game_object().path()];
  }
  std::map<std::string, int> plays;
};

class DeadEnds : public PlayTest {
 public:
  // A wrong choice `wrong`, continue as soon as it can be tapped: the replayed part keeps its
  // panel, with choice `check` reachable, 4 s on.
  void continue_at_once(int wrong, int check) {
    tap_choice(wrong);
    ASSERT_TRUE(wait_until([&] { return reachable("maincanvas/gameover/panel/continue"); }));
    int starts = level_starts();
    tap("maincanvas/gameover/panel/continue");
    ASSERT_TRUE(wait_until([&] { return level_starts() > starts && panel(); }, 5));
    run_for(4);
    EXPECT_NE(panel(), nullptr);
    EXPECT_TRUE(choice_reachable(check));
  }

  void TearDown() override {
    if (engine) engine->remove_observer(&sounds);
    PlayTest::TearDown();
  }

  // Launches at part 1 of `level` on a device that has fetched the packs of `fetched` only.
  void launch_fetched(int level, const std::function<bool(int)>& fetched,
                      const std::function<void(engine::PreferenceStore&)>& extra = {}) {
    launch_game(1080, 1920, [&](engine::PreferenceStore& p) {
      p.set_int("introplayed", 1);
      for (int n = 2; n <= 20; ++n)
        if (fetched(n)) p.set_int("set" + std::to_string(n), 1);
      p.set_int("currentlevel", level);
      p.set_int("Highestlevel", level);
      if (extra) extra(p);
    });
    engine->add_observer(&sounds);
  }
  void launch(int level, const std::function<void(engine::PreferenceStore&)>& extra = {}) {
    launch_fetched(
        level, [](int) { return true; }, extra);
  }

  // A tap at the centre of `path` reaches it: it is the receiver of what hit testing finds.
  bool reachable(std::string_view path) const {
    auto* object = find(path);
    if (!object || !object->active_in_hierarchy()) return false;
    auto rect = engine::screen_rect(*object);
    if (!rect) return false;
    auto* target = engine::UiSystem::click_receiver(*object);
    auto* hit = engine->ui().hit_test(rect->center());
    return target && hit && engine::UiSystem::click_receiver(*hit) == target;
  }
  bool choice_reachable(int index) const {
    auto* p = panel();
    return p && reachable(p->child(static_cast<std::size_t>(index)).child(0).path());
  }
  bool any_mark_shown() const {
    for (const char* path : {"maincanvas/s1", "maincanvas/s2"}) {
      auto* p = find(path);
      for (std::size_t i = 0; p && i < p->child_count(); ++i)
        if (p->child(i).child(1).active_in_hierarchy()) return true;
    }
    return false;
  }
  bool map_shown() const { return active("levelselector"); }
  // Picks `level` on the map, closing the self-promotion popup of the run's first opening.
  void pick_on_map(int level) {
    ASSERT_TRUE(wait_until([&] { return map_shown(); }, 3));
    if (active("levelselector/parentAd")) tap("levelselector/parentAd/panel/close");
    std::string button = "levelselector/sr/content/level" + std::to_string(level);
    ASSERT_TRUE(wait_until([&] { return reachable(button); }, 3));
    tap(button);
  }
  bool tick(int part) const { return active("maincanvas/succes" + std::to_string(part) + "/tick"); }
  int plays(std::string_view path) const {
    auto it = sounds.plays.find(std::string(path));
    return it == sounds.plays.end() ? 0 : it->second;
  }
  // Plays right choices up to the success screen of the current level.
  void win_level() {
    play_to_part(3);
    tap_choice(0);
    ASSERT_TRUE(wait_until([&] { return active("maincanvas/levelsucces"); }, 60));
  }

  SoundCounter sounds;
};

struct Case {
  const char* name;
  std::function<void(DeadEnds&)> run;
};

// Play resumes at `current` (packs "set2" … "set3" on the device, level 8 reached) and
// level `level` waits for the downloader, still on "set4": the connection goes, then comes
// back, and the level starts once its pack is in.
void expect_way_home_while_waiting(DeadEnds& t, int current, int level) {
  t.launch_fetched(
      current, [](int n) { return n <= 3; },
      [&](engine::PreferenceStore& p) {
        p.set_int("Highestlevel", 8);
        t.packs->set_download_time(20);
      });
  if (current != level) {
    ASSERT_TRUE(t.wait_for_choices());
    ASSERT_TRUE(t.reachable("maincanvas/home"));
    t.tap("maincanvas/home");
    t.pick_on_map(level);
  }
  ASSERT_TRUE(t.wait_until([&] { return t.active("maincanvas/downlodingpopup"); }, 5));
  ASSERT_LT(t.gm().AutoDownloadLevelNo, level);
  t.handles.network->set_reachability(engine::Reachability::None);
  t.run_for(0.1);
  EXPECT_FALSE(t.active("maincanvas/downlodingpopup"));
  EXPECT_TRUE(t.reachable("maincanvas/nointernetpopup/panel/home"));
  t.handles.network->set_reachability(engine::Reachability::LocalNetwork);
  t.run_for(0.1);
  EXPECT_TRUE(t.active("maincanvas/downlodingpopup"));
  EXPECT_FALSE(t.active("maincanvas/nointernetpopup"));
  ASSERT_TRUE(t.wait_for_choices(150));
  EXPECT_EQ(t.part().levelno, level);
  EXPECT_TRUE(t.choice_reachable(0));
}

class DeadEnd : public DeadEnds, public ::testing::WithParamInterface<Case> {};

TEST_P(DeadEnd, HasAWayOn) {
  GetParam().run(*this);
}

const Case kCases[] = {
    // OK on the final popup leaves nothing of it: the next level's choices take taps.
    {"final_popup_ok_leaves_nothing_over_the_next_level",
     [](DeadEnds& t) {
       t.launch(20);
       t.win_level();
       t.tap("maincanvas/levelsucces/panel/Next");
       ASSERT_TRUE(t.wait_until([&] { return t.reachable("maincanvas/finalpopup/panel/ok"); }, 30));
       t.tap("maincanvas/finalpopup/panel/ok");
       EXPECT_FALSE(t.active("maincanvas/finalpopup"));
       t.pick_on_map(1);
       ASSERT_TRUE(t.wait_for_choices(30));
       EXPECT_TRUE(t.choice_reachable(0));
       EXPECT_TRUE(t.choice_reachable(1));
     }},
    // Continue at once after a lost part 2 or 3: the lost part's closing of its buttons,
    // still pending, must not hide the replayed part's panel.
    {"continue_at_once_in_part_2_keeps_the_panel",
     [](DeadEnds& t) {
       t.launch(2);
       t.play_to_part(2);
       t.continue_at_once(1, 0);
     }},
    {"continue_at_once_in_part_3_keeps_the_panel",
     [](DeadEnds& t) {
       t.launch(2);
       t.play_to_part(3);
       t.continue_at_once(2, 2);  // the second wrong choice of a three-choice part
     }},
    // The tail end without its clip ends the game; the loading bar Next showed goes too.
    {"tail_end_without_its_clip_leaves_ok_reachable",
     [](DeadEnds& t) {
       t.change_clip("tailendvideo", -1);
       t.launch(20);
       t.win_level();
       t.tap("maincanvas/levelsucces/panel/Next");
       ASSERT_TRUE(t.wait_until([&] { return t.active("maincanvas/finalpopup"); }, 5));
       EXPECT_FALSE(t.active("maincanvas/lodingbar"));
       EXPECT_TRUE(t.reachable("maincanvas/finalpopup/panel/ok"));
     }},
    {"tail_end_clip_without_a_picture_leaves_ok_reachable",
     [](DeadEnds& t) {
       t.change_clip("tailendvideo", 0);  // no frame ever comes out
       t.launch(20);
       t.win_level();
       t.tap("maincanvas/levelsucces/panel/Next");
       ASSERT_TRUE(t.wait_until([&] { return t.active("maincanvas/finalpopup"); }, 10));
       EXPECT_FALSE(t.active("maincanvas/lodingbar"));
       EXPECT_TRUE(t.reachable("maincanvas/finalpopup/panel/ok"));
     }},
    // A pack that arrives while the settings screen is open over the wait starts the level
    // once the screen is closed.
    {"pack_arriving_under_the_settings_screen_starts_the_level_after_it",
     [](DeadEnds& t) {
       t.launch_fetched(4, [](int n) { return n != 5; });
       t.packs->set_download_time(100);  // set5 arrives while level 5 waits
       t.play_to_part(3);
       t.tap_choice(0);
       ASSERT_TRUE(t.reachable("maincanvas/settings"));
       t.tap("maincanvas/settings");
       ASSERT_TRUE(t.active("SettingsCanvas"));
       // Autoplay moves on under the settings screen; level 5 waits for its pack.
       ASSERT_TRUE(t.wait_until(
           [&] { return t.gm().levelno == 5 && t.active("maincanvas/lodingbar"); }, 60));
       int starts = t.level_starts();
       ASSERT_TRUE(t.wait_until([&] { return t.prefs->has("set5"); }, 120));
       t.run_for(1);
       EXPECT_EQ(t.level_starts(), starts) << "the level waits until the player is back";
       t.tap("SettingsCanvas/panel/back");
       ASSERT_TRUE(t.wait_for_choices(20));
       EXPECT_EQ(t.level_starts(), starts + 1);
       EXPECT_EQ(t.part().levelno, 5);
       EXPECT_FALSE(t.active("maincanvas/lodingbar"));
       EXPECT_TRUE(t.choice_reachable(0));
     }},
    // The game finished (stored level 21) on a device without the packs: a level picked on
    // the map waits for its own pack, not for the downloader to reach level 21.
    {"level_picked_after_the_game_waits_for_its_own_pack",
     [](DeadEnds& t) {
       t.launch_fetched(
           21, [](int) { return false; },
           [&](engine::PreferenceStore&) { t.packs->set_download_time(1); });
       // Play resumes at level 1; the player goes home from it.
       ASSERT_TRUE(t.wait_for_choices());
       EXPECT_EQ(t.gm().levelno, 1);
       EXPECT_EQ(Datamanager::Currentlevel, 21);
       t.gm().loadhomepage();
       t.pick_on_map(8);
       ASSERT_TRUE(t.wait_for_choices(120)) << "the downloading popup waits for good";
       EXPECT_EQ(t.part().levelno, 8);
       EXPECT_FALSE(t.active("maincanvas/downlodingpopup"));
       EXPECT_TRUE(t.choice_reachable(0));
     }},
    // The connection goes while a level waits for the downloader to reach its pack: the
    // lost-connection popup offers the way home, whichever level play resumes at.
    {"connection_lost_before_the_downloader_reaches_a_picked_level",
     [](DeadEnds& t) { expect_way_home_while_waiting(t, 3, 6); }},
    {"connection_lost_before_the_downloader_reaches_the_resumed_level",
     [](DeadEnds& t) { expect_way_home_while_waiting(t, 6, 6); }},
    // Home and the autoplay switch stay usable under the rate popup after level 10.
    {"rate_popup_leaves_home_and_the_switch_reachable",
     [](DeadEnds& t) {
       t.launch(10);
       t.win_level();
       ASSERT_TRUE(t.wait_until([&] { return t.active("maincanvas/levelsucces/RateUspop"); }, 2));
       EXPECT_TRUE(t.reachable("maincanvas/levelsucces/panel/Home"));
       EXPECT_TRUE(t.reachable("maincanvas/levelsucces/panel/AutoplayParent"));
       EXPECT_TRUE(t.reachable("maincanvas/levelsucces/RateUspop/panel/Rate"));
       EXPECT_TRUE(t.reachable("maincanvas/levelsucces/RateUspop/panel/Close"));
       t.tap("maincanvas/levelsucces/panel/AutoplayParent");  // off
       EXPECT_FALSE(Datamanager::isAutoplay);
       t.tap("maincanvas/levelsucces/panel/AutoplayParent");  // on again: hides the popup
       EXPECT_TRUE(Datamanager::isAutoplay);
       EXPECT_FALSE(t.active("maincanvas/levelsucces/RateUspop"));
       t.tap("maincanvas/levelsucces/panel/Home");
       EXPECT_TRUE(t.map_shown());
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeadEnd, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

class WrongSight : public DeadEnds, public ::testing::WithParamInterface<Case> {};

TEST_P(WrongSight, IsMended) {
  GetParam().run(*this);
}

// Marks a part must not carry into the next showing of a panel, by the way the call that
// clears them was cancelled.
void expect_no_mark_on_the_next_panel(DeadEnds& t, const std::function<void()>& leave) {
  int starts = t.level_starts();
  leave();
  ASSERT_TRUE(t.wait_until([&] { return t.level_starts() > starts; }, 60));
  ASSERT_TRUE(t.wait_for_choices(60));
  EXPECT_FALSE(t.any_mark_shown());
}

const Case kSights[] = {
    // The walk clip is on screen from its first moving picture, as the idle clips are.
    {"walk_is_shown_from_its_first_moving_picture",
     [](DeadEnds& t) {
       t.launch(2);
       auto* walk = t.find("videocanvas/partctrl/walk0")->get_component<engine::RawImage>();
       EXPECT_FALSE(walk->enabled());
       ASSERT_TRUE(t.wait_until([&] { return t.picture_moving("walk0"); }, 5));
       t.engine->step();
       EXPECT_TRUE(walk->enabled());
       ASSERT_TRUE(t.wait_for_choices());
       EXPECT_FALSE(walk->enabled());  // the walk is over: the idle is shown
     }},
    // Right clip R = t + 3: "rvid1" at t + 2 runs before the buttons' clearing due then.
    {"mark_of_a_right_clip_ending_early_is_not_carried",
     [](DeadEnds& t) {
       t.launch(1);
       ASSERT_TRUE(t.wait_for_choices());
       expect_no_mark_on_the_next_panel(t, [&] { t.tap_choice(0); });
       EXPECT_EQ(t.gm().partno, 2);
       EXPECT_TRUE(t.tick(1));
     }},
    // The way home within 2 s of the tick cancels the clearing too.
    {"mark_left_by_the_way_home_is_not_carried",
     [](DeadEnds& t) {
       t.launch(3);
       ASSERT_TRUE(t.wait_for_choices());
       expect_no_mark_on_the_next_panel(t, [&] {
         t.tap_choice(0);
         ASSERT_TRUE(t.wait_until([&] { return t.tick(1); }, 20));
         ASSERT_TRUE(t.reachable("maincanvas/home"));
         t.tap("maincanvas/home");
         t.pick_on_map(3);
       });
     }},
    // A right clip shorter than its tick time + 1 s records its part on the indicator
    // before the part moves on, in every part, without a tick sound after it has moved on.
    {"short_right_clip_in_part_1_records_the_part_silently",
     [](DeadEnds& t) {
       t.change_clip("Level2Part1_r0", 10);  // tick at 13 s, "rvid1" at 9 s
       t.launch(2);
       ASSERT_TRUE(t.wait_for_choices());
       t.tap_choice(0);
       ASSERT_TRUE(t.wait_until([&] { return t.gm().partno == 2; }, 20));
       EXPECT_TRUE(t.tick(1));
       EXPECT_EQ(t.plays("SoundManager/rightclick"), 0);
       ASSERT_TRUE(t.wait_for_choices());
       EXPECT_FALSE(t.any_mark_shown());
       EXPECT_TRUE(t.tick(1));
     }},
    {"short_right_clip_in_part_2_records_the_part_silently",
     [](DeadEnds& t) {
       t.change_clip("Level2Part2_r0", 8);  // tick at 9 s, "rvid1" at 7 s
       t.launch(2);
       t.play_to_part(2);
       int before = t.plays("SoundManager/rightclick");
       t.tap_choice(0);
       ASSERT_TRUE(t.wait_until([&] { return t.gm().partno == 3; }, 20));
       EXPECT_TRUE(t.tick(2));
       EXPECT_EQ(t.plays("SoundManager/rightclick"), before);
     }},
    {"short_right_clip_in_part_3_still_passes_the_level",
     [](DeadEnds& t) {
       t.change_clip("Level2Part3_r0", 12);  // tick at 15 s, "rvid1" at 11 s
       t.launch(2);
       t.play_to_part(3);
       int before = t.plays("SoundManager/rightclick");
       t.tap_choice(0);
       ASSERT_TRUE(t.wait_until([&] { return t.active("maincanvas/levelsucces"); }, 20));
       EXPECT_TRUE(t.tick(3));
       EXPECT_TRUE(Datamanager::LevelPassed[1]);
       EXPECT_EQ(t.plays("SoundManager/rightclick"), before);
     }},
    // Level 1's part 1 over within 10 s of the loading bar going: its music starts with
    // part 2, 10 s after part 2 is on screen.
    {"level_music_not_started_in_part_1_starts_with_part_2",
     [](DeadEnds& t) {
       t.files = [](std::string_view path) {
         auto clip = synthetic_file(path);
         if (clip && path == media_names::level1_file(1, 1, "walk0")) clip->frame_count = 60;
         return clip;
       };
       t.launch(1);
       ASSERT_TRUE(t.wait_for_choices());
       t.tap_choice(0);
       int starts = t.level_starts();
       ASSERT_TRUE(t.wait_until([&] { return t.level_starts() > starts; }, 20));
       EXPECT_EQ(t.gm().partno, 2);
       EXPECT_EQ(t.plays("videocanvas/partctrl"), 0) << "part 1 ended before its music";
       ASSERT_FALSE(t.active("maincanvas/lodingbar"));
       t.run_for(9.9);
       EXPECT_EQ(t.plays("videocanvas/partctrl"), 0);
       t.run_for(0.2);
       EXPECT_EQ(t.plays("videocanvas/partctrl"), 1);
       t.play_to_part(3);
       t.run_for(12);
       EXPECT_EQ(t.plays("videocanvas/partctrl"), 1) << "started once";
     }},
    // A stored level past the end is kept as stored; level 1 is played.
    {"current_level_past_the_end_is_kept_as_stored",
     [](DeadEnds& t) {
       t.launch(1, [](engine::PreferenceStore& p) { p.set_int("currentlevel", 35); });
       EXPECT_EQ(Datamanager::Currentlevel, 35);
       ASSERT_TRUE(t.wait_for_choices());
       EXPECT_EQ(t.part().levelno, 1);
       EXPECT_EQ(t.part().ProgressName, "Level - 35");
       EXPECT_EQ(t.prefs->get_int("currentlevel"), 35);
       t.win_level();
       EXPECT_EQ(t.prefs->get_int("currentlevel"), 2);
       EXPECT_TRUE(Datamanager::LevelPassed[0]);
     }},
    // Autoplay switched on during the entrance: one count, 0 four seconds after the press.
    {"autoplay_switched_on_during_the_entrance_counts_once",
     [](DeadEnds& t) {
       t.launch(2, [](engine::PreferenceStore& p) { p.set_int("isAutoplay", 0); });
       t.win_level();
       t.run_for(0.2);
       double pressed = t.engine->time();
       t.tap("maincanvas/levelsucces/panel/AutoplayParent");
       ASSERT_TRUE(Datamanager::isAutoplay);
       ASSERT_TRUE(t.wait_until([&] { return !t.active("maincanvas/levelsucces"); }, 10));
       EXPECT_NEAR(t.engine->time() - pressed, 4, 0.05);
       t.run_for(3);
       EXPECT_EQ(t.gm().counttime, 0);
       auto* count = t.find("maincanvas/levelsucces/panel/Count")->get_component<engine::Text>();
       EXPECT_EQ(count->text(), "0");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, WrongSight, ::testing::ValuesIn(kSights),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace game::testing
