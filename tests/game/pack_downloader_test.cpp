// The background pack downloader on the real "Game" scene: the plan over "set2" … "set20",
// its log, connectivity and failed retrievals, and the downloading popup's progress bar.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "game/content/bundelautodownload.h"
#include "game/content/downloadprogressbar.h"
#include "game/state/datamanager.h"
#include "game_scene_fixture.h"

namespace game::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Simulated seconds the plan rests on a level before it moves on. The tests use it as a lower
// bound between steps and, with 0.1 s either way, to bracket one step.
constexpr double kStepPause = 2.0;

std::string pack(int level) {
  return "set" + std::to_string(level);
}

// Both ends count: 7 gives "set7" to "set20", 14 names. A first level of 21 gives an empty list,
// which the case with every pack present relies on.
std::vector<std::string> packs_from(int first) {
  std::vector<std::string> names;
  for (int level = first; level <= 20; ++level) names.push_back(pack(level));
  return names;
}

// Start past the intro, at `level`, with the packs up to `present_through` already fetched.
auto seeded(int level, int present_through) {
  // The copies of both numbers live in the returned closure, so it may run after this call has
  // ended. The loop starts at 2, so a `present_through` of 1 writes no pack key. Only the keys are
  // seeded: the slots in Datamanager::set stay empty for these packs.
  return [=](engine::PreferenceStore& prefs) {
    prefs.set_int("introplayed", 1);
    prefs.set_int("currentlevel", level);
    prefs.set_int("Highestlevel", level);
    for (int n = 2; n <= present_through; ++n) prefs.set_int(pack(n), 1);
  };
}

// Shared ground for the suites below. The plan's state is read from outside: the level from the
// game manager, finished packs from the stored keys, retrievals from the pack source and progress
// from the log.
class PackDownloader : public GameSceneTest {
 protected:
  engine::headless::HeadlessNetwork& network() const {
    // The cast is unchecked and holds only while the fixture runs the engine on the headless
    // platform.
    return static_cast<engine::headless::HeadlessNetwork&>(*engine->platform().network);
  }
  bundelautodownload& downloader() const {
    return *find("bundelautodownload")->get_component<bundelautodownload>();
  }
  // The fixture's log holds lines from the whole game, so exact comparisons need this filter. The
  // result is a copy and survives a later `lines.clear()`.
  std::vector<std::string> download_lines() const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
      if (line.starts_with("AutoDownload")) out.push_back(line);
    }
    return out;
  }
  // Steps until `done` holds, at most `limit` simulated seconds.
  template <typename Done>
  bool run_until(Done done, double limit = 200) {
    // The condition is tested before the first step and then once a frame, so a predicate can also
    // sample state frame by frame. A condition that already holds costs no step. The default limit
    // leaves ample room: 19 packs at 2 s of download and 2 s of pause take about 76 s.
    double end = engine->time() + limit;
    while (!done()) {
      if (engine->time() > end) return false;
      engine->step();
    }
    return true;
  }
};

// --- The plan --------------------------------------------------------------------------

struct PlanCase {
  const char* name;
  int present_through;  // packs "set2" … "setK" fetched in an earlier run (1: none)
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name where it
// would otherwise dump the struct's bytes.
void PrintTo(const PlanCase& c, std::ostream* out) {
  *out << c.name;
}

class PackDownloaderPlan : public PackDownloader, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(PackDownloaderPlan, WalksEveryLevelInOrderAndFetchesOnlyTheMissingPacks) {
  const int present = GetParam().present_through;
  launch_game(1080, 1920, seeded(1, present));
  EXPECT_EQ(Datamanager::autodownload.get(), &downloader());
  // No step of the plan has run yet, so 0 is the first level that `watch` records.
  EXPECT_EQ(gm().AutoDownloadLevelNo, 0);

  struct Step {
    int level;
    double time;
  };
  std::vector<Step> steps;
  std::vector<std::string> appeared;  // keys as they appear
  // Serves as the predicate of `run_until`, so it samples once a frame, the first time before any
  // step. A level that came and went within one frame would be missed and the count of steps below
  // would fail.
  auto watch = [&] {
    if (steps.empty() || steps.back().level != gm().AutoDownloadLevelNo) {
      steps.push_back({gm().AutoDownloadLevelNo, engine->time()});
    }
    // This key is looked for before the pack keys. Were it written in the same frame as "set20",
    // it would land ahead of it in `appeared` and the order check would fail, so the test demands
    // that it comes in a later frame.
    for (const char* key : {"downloaded_once"}) {
      if (prefs->has(key) && std::find(appeared.begin(), appeared.end(), key) == appeared.end())
        appeared.emplace_back(key);
    }
    // Seeded keys exist from the start and say nothing about order, so only the missing packs are
    // watched.
    for (int n = present + 1; n <= 20; ++n) {
      if (prefs->has(pack(n)) &&
          std::find(appeared.begin(), appeared.end(), pack(n)) == appeared.end()) {
        appeared.push_back(pack(n));
      }
    }
    return prefs->has("downloaded_once");
  };
  ASSERT_TRUE(run_until(watch));

  std::vector<std::string> expected_keys = packs_from(present + 1);
  // Compared before "downloaded_once" joins the list, because that key is no pack. With packs 2 to
  // 6 present this expects "set7" to "set20"; with all present, no retrieval.
  EXPECT_EQ(packs->retrievals(), expected_keys);
  expected_keys.push_back("downloaded_once");
  EXPECT_EQ(appeared, expected_keys);

  ASSERT_EQ(steps.size(), 20u);  // 0, then 2 … 20
  EXPECT_EQ(steps.front().level, 0);
  // Entry 0 is the idle level 0, so entry i holds level i + 1: entry 1 is level 2, entry 19 is
  // level 20. The pause is checked from entry 2 on, since nothing precedes level 2 but the start.
  // It applies to packs already on the device too, as the case with every pack present shows.
  for (std::size_t i = 1; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].level, static_cast<int>(i) + 1);
    if (i > 1) {
      EXPECT_GE(steps[i].time - steps[i - 1].time, kStepPause - 1e-6) << "step " << i;
    }
  }
  for (int n = 2; n <= 20; ++n) {
    bool fetched = n > present;
    // An assertion that stops the test, so that `name()` is not called on an empty slot. A pack
    // from an earlier run is passed over without being loaded, hence its slot must be empty.
    ASSERT_EQ(!Datamanager::is_empty(Datamanager::set[n]), fetched) << pack(n);
    if (fetched) {
      EXPECT_EQ(Datamanager::set[n]->name(), pack(n));
    }
  }
  EXPECT_EQ(gm().AutoDownloadLevelNo, 20);
  EXPECT_EQ(downloader().running_task_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, PackDownloaderPlan,
                         ::testing::Values(PlanCase{"FirstRun", 1}, PlanCase{"PacksTwoToSix", 6},
                                           PlanCase{"EveryPackPresent", 20}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PackDownloader, FirstRunLogsEveryStepOfThePlanAndOfEachPackInOrder) {
  launch_game();
  ASSERT_TRUE(run_until([&] { return prefs->has("downloaded_once"); }));

  std::vector<std::string> expected;
  // Builds the whole log from two sources: the plan's own codes (101 to 109, 100 for level 10,
  // none from 11 on) and eight codes for each pack. The pack's code follows its name directly, so
  // "AutoDownloadset21" is code 1 of "set2". In all 19 × 8 + 10 = 162 lines.
  for (int n = 2; n <= 20; ++n) {
    const std::string line = "AutoDownload" + pack(n);
    if (n == 2) expected.push_back("AutoDownload101");
    if (n >= 3 && n <= 9) expected.push_back("AutoDownload" + std::to_string(n + 100));
    if (n == 10) expected.push_back("AutoDownload100");
    expected.push_back(line + "1");
    // The plan logs 102 after it has started the first pack's task, so it falls between codes 1
    // and 2 of "set2". The other plan codes come before their pack's code 1.
    if (n == 2) expected.push_back("AutoDownload102");
    for (int code : {2, 5, 6, 7, 8, 9, 15}) expected.push_back(line + std::to_string(code));
  }
  EXPECT_THAT(download_lines(), ElementsAreArray(expected));
  auto all = download_lines();
  // Guards the iterator range below, which would run past the end of a shorter log.
  ASSERT_GE(all.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(all.begin(), all.begin() + 3),
              ElementsAre("AutoDownload101", "AutoDownloadset21", "AutoDownload102"));
}

TEST_F(PackDownloader, TheGameManagerStillOnItsFirstLevelSeesThePlanAtTheLevelOfThePackInFlight) {
  launch_game();
  engine->step();  // the plan's first step
  EXPECT_EQ(gm().AutoDownloadLevelNo, 2);
  ASSERT_TRUE(run_until([&] { return prefs->has("set2"); }));
  // Counted from the frame in which the key is seen: 1.9 s later the plan must still be on level
  // 2, and at 2.1 s on level 3.
  run_for(kStepPause - 0.1);
  EXPECT_EQ(gm().AutoDownloadLevelNo, 2);
  run_for(0.2);
  EXPECT_EQ(gm().AutoDownloadLevelNo, 3);
}

// --- Connectivity and failures -----------------------------------------------------------

TEST_F(PackDownloader, OfflineAtTheStartWaitsOnTheFirstMissingPackUntilTheConnectionReturns) {
  // Packs 2 and 3 are present, so the plan passes them with their pauses in about 4 s and spends
  // the rest of the 30 s offline at level 4.
  launch_game(1080, 1920, seeded(1, 3));
  network().set_reachability(engine::Reachability::None);
  run_for(30);
  EXPECT_THAT(packs->retrievals(), IsEmpty());
  EXPECT_EQ(gm().AutoDownloadLevelNo, 4);
  // Code 3 stands once although the wait lasts many frames: the line marks the start of the wait,
  // not each check.
  EXPECT_THAT(download_lines(), ElementsAre("AutoDownload101", "AutoDownload102", "AutoDownload103",
                                            "AutoDownload104", "AutoDownloadset41",
                                            "AutoDownloadset42", "AutoDownloadset43"));
  EXPECT_EQ(downloader().running_task_count(), 2u);  // the plan and one DownloadBundle

  lines.clear();
  network().set_reachability(engine::Reachability::Carrier);  // mobile data counts
  ASSERT_TRUE(run_until([&] { return prefs->has("set4"); }));
  // After code 4 the pack starts over from code 1, so 1 and 2 appear a second time before the
  // retrieval.
  EXPECT_THAT(download_lines(),
              ElementsAre("AutoDownloadset44", "AutoDownloadset41", "AutoDownloadset42",
                          "AutoDownloadset45", "AutoDownloadset46", "AutoDownloadset47",
                          "AutoDownloadset48", "AutoDownloadset49", "AutoDownloadset415"));
  EXPECT_THAT(packs->retrievals(), ElementsAre("set4"));
  EXPECT_EQ(Datamanager::set[4]->name(), "set4");
}

TEST_F(PackDownloader, AFailingPackIsRetriedAtOnceUntilItArrivesAndNothingIsStoredMeanwhile) {
  launch_game();
  // Three failures, then success: four retrievals of the same pack in all.
  packs->fail_next("set2", 3, engine::PackError::NotFound);
  double first_retrieval = -1;
  ASSERT_TRUE(run_until([&] {
    if (first_retrieval < 0 && !packs->retrievals().empty()) first_retrieval = engine->time();
    bool stored = prefs->has("set2");
    // Checked every frame, so the slot may not fill in a frame that ends without the key.
    if (!stored) {
      EXPECT_TRUE(Datamanager::is_empty(Datamanager::set[2]));
    }
    // The attempts follow each other in one task: the plan and that one.
    EXPECT_LE(downloader().running_task_count(), 2u);
    return stored;
  }));
  EXPECT_THAT(packs->retrievals(), ElementsAre("set2", "set2", "set2", "set2"));
  // No pause between attempts: a failure is seen the frame after it ends and the next
  // attempt starts in that frame; then the 2 s download, and its key a frame later.
  EXPECT_NEAR(engine->time() - first_retrieval, 3.0 / 60 + 2.0 + 1.0 / 60, 0.5 / 60);

  // One failed round. A retry resumes at code 7, so codes 1 to 6 appear once only. The total is 6
  // + 3 × 5 + 4 = 25 lines.
  std::vector<std::string> failed = {"AutoDownloadset27", "AutoDownloadset28", "AutoDownloadset29",
                                     "AutoDownloadset210", "AutoDownloadset213"};
  std::vector<std::string> expected = {"AutoDownload101",   "AutoDownloadset21",
                                       "AutoDownload102",   "AutoDownloadset22",
                                       "AutoDownloadset25", "AutoDownloadset26"};
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), failed.begin(), failed.end());
  for (const char* line :
       {"AutoDownloadset27", "AutoDownloadset28", "AutoDownloadset29", "AutoDownloadset215"})
    expected.emplace_back(line);
  EXPECT_THAT(download_lines(), ElementsAreArray(expected));
  EXPECT_EQ(Datamanager::set[2]->name(), "set2");
}

TEST_F(PackDownloader, AFailureSeenOfflineWaitsForTheConnectionBeforeTheNextAttempt) {
  launch_game();
  packs->fail_next("set2", 1);
  // Stops in the frame where the request has ended but the downloader has not yet reacted, so the
  // connection drops exactly between the two.
  ASSERT_TRUE(run_until([&] { return gm().bundleRequest && gm().bundleRequest->done(); }));
  network().set_reachability(engine::Reachability::None);
  lines.clear();
  run_for(5);
  // Codes 7 and 8 were logged while the request ran and went with the cleared lines. Code 13
  // belongs to going on with the next attempt, which the missing connection holds back.
  EXPECT_THAT(download_lines(),
              ElementsAre("AutoDownloadset29", "AutoDownloadset210"));  // no code 13
  EXPECT_THAT(packs->retrievals(), ElementsAre("set2"));

  network().set_reachability(engine::Reachability::LocalNetwork);
  // One frame is enough: the retry starts as soon as the connection is seen.
  engine->step();
  EXPECT_THAT(packs->retrievals(), ElementsAre("set2", "set2"));
  ASSERT_TRUE(run_until([&] { return prefs->has("set2"); }));
  EXPECT_FALSE(Datamanager::is_empty(Datamanager::set[2]));
}

// --- The progress bar ----------------------------------------------------------------------

class ProgressBar : public PackDownloader {
 protected:
  engine::GameObject& popup() const { return *gm().downlodingpopup; }
  float fill() const {
    return find("maincanvas/downlodingpopup/panel/progress/fillbar")
        ->get_component<engine::Image>()
        ->fill_amount();
  }
  std::string message() const {
    return find("maincanvas/downlodingpopup/panel/message")->get_component<engine::Text>()->text();
  }
};

TEST_F(ProgressBar, StaysEmptyWhileLowerPacksDownloadThenFollowsTheLevelsOwnPackThenHides) {
  launch_game(1080, 1920, seeded(4, 1));
  ASSERT_EQ(gm().levelno, 4);
  // Level 4 has never been fetched: the game manager shows the popup while it waits.
  EXPECT_TRUE(popup().active_self());
  // Ties the component to the very image that `fill()` reads, so the checks below measure what the
  // component drives.
  EXPECT_EQ(
      popup().get_component<downloadprogressbar>()->fillbar.get(),
      find("maincanvas/downlodingpopup/panel/progress/fillbar")->get_component<engine::Image>());

  // Halfway through "set3": not the played level's pack, so the bar stays empty and the
  // sentence says why.
  ASSERT_TRUE(run_until([&] { return prefs->has("set2"); }));
  // The retrieval count comes first so that the request measured is that of "set3" and not the
  // finished one of "set2". The null check guards the call to `progress()`.
  ASSERT_TRUE(run_until([&] {
    return packs->retrievals().size() == 2 && gm().bundleRequest &&
           gm().bundleRequest->progress() >= 0.5f;
  }));
  // Gives the popup one more frame to react to the progress just seen.
  engine->step();
  EXPECT_TRUE(popup().active_self());
  EXPECT_EQ(fill(), 0);
  EXPECT_EQ(message(), "The levels before this one come first.");

  // Halfway through "set4", the level's own: the bar follows it.
  ASSERT_TRUE(run_until([&] {
    return packs->retrievals().size() == 3 && gm().bundleRequest &&
           gm().bundleRequest->progress() >= 0.5f;
  }));
  engine->step();
  EXPECT_GT(fill(), 0.45f);
  // Spread evenly over 2 s, a download gains about 1/120 a frame, so 1/60 lets the bar trail by
  // about two frames.
  EXPECT_NEAR(fill(), gm().bundleRequest->progress(), 1.0f / 60);
  EXPECT_EQ(message(), "The level is on its way.");

  ASSERT_TRUE(run_until([&] { return prefs->has("set4"); }));
  // In the frame the key appears, the popup is still up and the level has not begun; the popup
  // goes one step later.
  EXPECT_TRUE(popup().active_self());
  EXPECT_EQ(level_starts(), 0);
  engine->step();
  EXPECT_FALSE(popup().active_self());
  // The level goes on with the pack the downloader stored.
  ASSERT_TRUE(run_until([&] { return level_starts() == 1; }, 5));
  // The same pack as in the downloader's slot, not a second copy fetched for the level.
  EXPECT_EQ(gm().ab, Datamanager::set[4]);
}

struct FailureCase {
  const char* name;
  engine::PackError error;
  const char* sentence;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgressBarFailure : public ProgressBar, public ::testing::WithParamInterface<FailureCase> {};

// The downloader retries for as long as it takes; the popup says why the level does not
// come and, after a while of failing, offers the way to the map.
TEST_P(ProgressBarFailure, SaysWhyTheLevelsPackDoesNotComeAndOffersTheMapAfterAWhile) {
  const auto& c = GetParam();
  launch_game(1080, 1920, seeded(3, 2));
  // With about one attempt a frame, a million failures last over four simulated hours, so the pack
  // cannot arrive during the test.
  packs->fail_next("set3", 1000000, c.error);
  ASSERT_TRUE(popup().active_self());
  auto* home = find("maincanvas/downlodingpopup/panel/home");
  ASSERT_NE(home, nullptr);
  // The downloader passes level 2's pack (on the device) with its 2 s pause, then fails
  // on level 3's.
  ASSERT_TRUE(run_until([&] { return gm().AutoDownloadLevelNo == 3; }));
  // One second of failing is enough for the sentence but too short for the button. The wait after
  // it brings the total to a second past the threshold.
  run_for(1);
  EXPECT_EQ(message(), c.sentence);
  EXPECT_FALSE(home->active_self());
  run_for(downloadprogressbar::kWayHomeAfter);
  ASSERT_TRUE(home->active_in_hierarchy());
  // A tap where the button is drawn: it is on top of everything.
  auto centre = engine::screen_rect(*home)->center();
  // Press and release share one point and are both queued before the step, so a single frame
  // handles the whole tap.
  engine->post_pointer({engine::PointerEvent::Kind::Press, centre, 0});
  engine->post_pointer({engine::PointerEvent::Kind::Release, centre, 0});
  engine->step();
  EXPECT_TRUE(find("levelselector")->active_in_hierarchy());
  EXPECT_FALSE(popup().active_self());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ProgressBarFailure,
    ::testing::Values(FailureCase{"NotInTheCatalog", engine::PackError::NotFound,
                                  "This level is not on the server yet."},
                      FailureCase{"OutOfSpace", engine::PackError::InsufficientStorage,
                                  "There is not enough space on this device for the level."},
                      FailureCase{"Damaged", engine::PackError::Corrupt,
                                  "The level arrived damaged. Trying again."}),
    [](const auto& test) { return std::string(test.param.name); });

struct HideCase {
  const char* name;
  int level;
  int present_through;
  bool hides;
};
void PrintTo(const HideCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgressBarHiding : public ProgressBar, public ::testing::WithParamInterface<HideCase> {};

TEST_P(ProgressBarHiding, HidesOnlyOnceThePlayedLevelsPackIsOnTheDevice) {
  const auto& c = GetParam();
  launch_game(1080, 1920, seeded(c.level, c.present_through));
  // Opened by hand, because the game manager need not show it for a level whose pack is present.
  // What is tested is whether the popup then closes by itself.
  popup().set_active(true);
  run_for(1);
  EXPECT_EQ(popup().active_self(), !c.hides);
}

// Level 1 has no pack key: seeding and plan both start at "set2", so the popup stays even with
// every pack present. In the last case the plan is still resting on level 2 after 1 s, so "set7"
// cannot have arrived.
INSTANTIATE_TEST_SUITE_P(Levels, ProgressBarHiding,
                         ::testing::Values(HideCase{"LevelOneWithEveryPack", 1, 20, false},
                                           HideCase{"PlayedLevelFetched", 6, 6, true},
                                           HideCase{"PlayedLevelMissing", 7, 6, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace game::testing
