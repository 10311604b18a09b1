// Faults of play that the game guards against: each case sets up the fault on the real
// scene and checks the sound behaviour.

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include "game/content/media_names.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

// Plays a table of fault cases on the real scene. Each row pairs a name with a function that
// receives the fixture, sets up its fault, plays to the moment that matters and then checks the
// screen, the players, the stored state or the log lines. Clip faults go in through change_clip
// before the launch, and each call replaces the whole catalog, so only the last changed clip of a
// case counts.
class PlayFaults : public PlayTest {
 public:
  bool map_shown() const { return gm().levelselector && gm().levelselector->active_self(); }
  // Counts matching lines, not matches within a line, over all that has been logged so far. A case
  // interested in one stretch of play takes the difference of two counts.
  int count_logged(std::string_view text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
      return l.find(text) != std::string::npos;
    }));
  }
};

struct FaultCase {
  const char* name;
  // Takes the base fixture, since PlayFault is declared only after this type. A failed ASSERT
  // returns from this function alone, which ends the case because the test body does nothing
  // afterwards.
  std::function<void(PlayFaults&)> run;
};

class PlayFault : public PlayFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(PlayFault, IsHandled) {
  GetParam().run(*this);
}

const FaultCase kFaults[] = {
    {"superseded_start_never_starts_the_part",
     [](PlayFaults& t) {
       t.launch_at(1);
       ASSERT_TRUE(t.wait_for_choices());
       int starts = t.level_starts();
       t.gm().startpart();
       // No frame runs between the two calls, so both starts are pending together; exactly one
       // more level start may come of them.
       t.gm().startpart();  // supersedes the first
       t.run_for(2);
       EXPECT_EQ(t.level_starts(), starts + 1);
       t.gm().startpart();
       t.gm().loadhomepage();  // the way home supersedes it too
       t.run_for(2);
       EXPECT_EQ(t.level_starts(), starts + 1);
     }},
    {"idle_hand_over_of_an_ended_part_starts_no_chain",
     [](PlayFaults& t) {
       t.change_clip("Level3Part1_idelvid", 30);  // outlives the choice and the next start
       t.launch_at(3);
       ASSERT_TRUE(t.wait_for_choices());
       t.tap_choice(0);
       ASSERT_TRUE(t.wait_until([&] { return t.gm().partno == 2 && t.panel() != nullptr; }, 40));
       // Counted only once part 2 shows its panel, so hand-overs of part 1 stay out of the
       // difference.
       int handovers = t.count_logged("switching players");
       t.run_for(25);  // past the old hand-over time; part 2's idle clip is 6 s
       // Part 2's own chain: one hand-over each 5.65 s, not two.
       EXPECT_LE(t.count_logged("switching players") - handovers, 5);
       // 25 / 5.65 is about 4.4, so a single chain gives 4 or 5 hand-overs depending on where the
       // window begins. The lower bound shows that part 2's own chain still runs.
       EXPECT_GE(t.count_logged("switching players") - handovers, 4);
     }},
    {"slow_motion_tap_during_a_hand_over_still_gets_its_outcome",
     [](PlayFaults& t) {
       t.launch_at(9);
       ASSERT_TRUE(t.wait_for_choices());
       ASSERT_TRUE(t.wait_until([&] { return t.player("idelvid02")->is_playing(); }, 10));
       // The next idle player has started but is not past its first picture: the tap must fall in
       // this gap, or the case tests nothing.
       ASSERT_FALSE(t.picture_moving("idelvid02"));
       t.tap_choice(0);
       EXPECT_TRUE(t.wait_until([&] { return t.player("r0")->is_playing(); }, 7));
     }},
    {"second_tap_in_a_part_starts_no_second_outcome",
     [](PlayFaults& t) {
       t.launch_at(2);
       ASSERT_TRUE(t.wait_for_choices());
       t.tap_choice(1);
       t.gm().shownointerntpopup(true);
       t.engine->step();
       t.gm().shownointerntpopup(false);  // makes the buttons touchable again
       t.engine->step();
       t.tap_choice(0);
       t.run_for(3);
       // The first tap chose the wrong clip, so that one must still be playing and the right one
       // must not have started.
       EXPECT_FALSE(t.player("r0")->is_playing());
       EXPECT_TRUE(t.player("w0")->is_playing());
       EXPECT_TRUE(t.wait_until([&] { return t.active("maincanvas/gameover"); }, 10));
     }},
    {"short_last_right_clip_still_passes_the_level",
     [](PlayFaults& t) {
       t.change_clip("Level4Part3_r0", 15);  // its tick would come at 19 s
       t.launch_at(4);
       t.play_to_part(3);
       t.tap_choice(0);
       ASSERT_TRUE(t.wait_until([&] { return t.active("maincanvas/levelsucces"); }, 20));
       EXPECT_TRUE(t.active("maincanvas/succes3/tick"));
       // The array counts from 0, so level 4 is at index 3.
       EXPECT_TRUE(Datamanager::LevelPassed[3]);
       EXPECT_EQ(t.prefs->get_int("currentlevel"), 5);
     }},
    {"short_wrong_clip_runs_its_late_steps_at_once",
     [](PlayFaults& t) {
       t.change_clip("Level2Part1_w0", 1.5);
       t.launch_at(2);
       ASSERT_TRUE(t.wait_for_choices());
       t.tap_choice(1);
       ASSERT_TRUE(t.wait_until([&] { return t.showing_first_pictures("w0"); }, 5));
       // 0.05 s is far less than the clip's 1.5 s, so the game-over screen cannot have waited for
       // the clip to end.
       t.run_for(3.0 / 60);
       EXPECT_TRUE(t.active("maincanvas/gameover"));
       EXPECT_TRUE(t.active("maincanvas/s1/wrong/mark"));
     }},
    {"missing_pack_clip_is_named_and_leads_to_the_map",
     [](PlayFaults& t) {
       t.change_clip("Level5Part1_walk0", -1);
       t.launch_at(5);
       ASSERT_TRUE(t.wait_until([&] { return t.level_starts() == 1; }, 5));
       EXPECT_EQ(t.count_logged("Level5Part1_walk0"), 1);
       // Together with the next 0.2 s this brackets a wait of 10 s: no map at 9.9 s, the map by
       // 10.1 s.
       t.run_for(9.9);
       EXPECT_FALSE(t.map_shown());
       t.run_for(0.2);
       EXPECT_TRUE(t.map_shown());
       EXPECT_FALSE(t.active("maincanvas/lodingbar"));
     }},
    {"undecodable_pack_walk_is_named_and_leads_to_the_map_at_once",
     [](PlayFaults& t) {
       // Zero seconds keeps the clip in the pack with no frames, whereas a negative length removes
       // it.
       t.change_clip("Level5Part1_walk0", 0);  // the backend cannot play a clip without frames
       t.launch_at(5);
       ASSERT_TRUE(t.wait_until([&] { return t.level_starts() == 1; }, 5));
       EXPECT_TRUE(t.wait_until([&] { return t.map_shown(); }, 1));
       EXPECT_EQ(t.count_logged("cannot play clip 'Level5Part1_walk0'"), 1);
       EXPECT_EQ(t.count_logged("cannot go on without its media"), 1);
       EXPECT_FALSE(t.active("maincanvas/lodingbar"));
     }},
    {"undecodable_outcome_clip_leads_to_the_map",
     [](PlayFaults& t) {
       t.change_clip("Level2Part1_r0", 0);
       t.launch_at(2);
       ASSERT_TRUE(t.wait_for_choices());
       t.tap_choice(0);
       EXPECT_TRUE(t.wait_until([&] { return t.map_shown(); }, 2));
       EXPECT_EQ(t.count_logged("cannot play clip 'Level2Part1_r0'"), 1);
     }},
    {"undecodable_loop_clip_is_only_named",
     [](PlayFaults& t) {
       t.change_clip("Level2Part1_wroung1loop", 0);
       t.launch_at(2);
       ASSERT_TRUE(t.wait_for_choices());
       t.tap_choice(1);
       ASSERT_TRUE(t.wait_until([&] { return t.active("maincanvas/gameover"); }, 15));
       // Longer than the 10 s after which a missing walk clip leads to the map, so a late exit
       // would show here too.
       t.run_for(12);
       EXPECT_EQ(t.count_logged("cannot play clip 'Level2Part1_wroung1loop'"), 1);
       EXPECT_EQ(t.count_logged("cannot go on without its media"), 0);
       EXPECT_FALSE(t.map_shown());
     }},
    {"missing_clip_the_part_never_plays_is_only_named",
     [](PlayFaults& t) {
       t.change_clip("Level5Part2_walk0", -1);  // walk clips play in part 1 only
       t.launch_at(5);
       t.play_to_part(2);
       EXPECT_EQ(t.count_logged("Level5Part2_walk0"), 1);
       t.run_for(12);
       EXPECT_FALSE(t.map_shown());
       EXPECT_NE(t.panel(), nullptr);
     }},
    {"missing_level_one_file_is_named_and_leads_to_the_map_at_once",
     [](PlayFaults& t) {
       // Only this one path fails; other files still come from the synthetic set.
       t.files = [](std::string_view path) -> std::optional<engine::VideoClip> {
         if (path == media_names::level1_file(1, 1, "idelvid")) return std::nullopt;
         return synthetic_file(path);
       };
       t.launch_at(1);
       ASSERT_TRUE(t.wait_until([&] { return t.count_logged("Level1Part1_idelvid") > 0; }, 15));
       // The backend says at once that it cannot play the file: no grace to wait out.
       EXPECT_TRUE(t.wait_until([&] { return t.map_shown(); }, 0.2));
       // Counted again after the map is up, to catch a second report of the same file.
       EXPECT_EQ(t.count_logged("Level1Part1_idelvid"), 1);
     }},
    {"failed_on_demand_pack_gives_a_way_on_and_a_later_start_retries",
     [](PlayFaults& t) {
       // The seeding callback serves only as a hook to arrange the pack failure during the launch;
       // it stores no keys.
       t.launch_at(5, [&](engine::PreferenceStore&) { t.packs->fail_next("set5", 1); });
       ASSERT_TRUE(t.wait_until([&] { return t.map_shown(); }, 5));
       EXPECT_EQ(t.level_starts(), 0);
       EXPECT_EQ(t.count_logged("level pack \"set5\" could not be loaded"), 1);
       // Picking the level again from the map asks again.
       t.gm().levelselector->set_active(false);
       // The canvases are switched back on and the part reset by hand, because this retry calls
       // startpart directly instead of tapping the map.
       t.find("maincanvas")->set_active(true);
       t.find("videocanvas")->set_active(true);
       t.gm().partno = 1;
       t.gm().startpart();
       EXPECT_TRUE(t.wait_until([&] { return t.level_starts() == 1; }, 5));
     }},
};

// Must stay below the table: the rows are built at start-up, in order of definition within the
// file, and are read here. The names become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlayFault, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace game::testing
