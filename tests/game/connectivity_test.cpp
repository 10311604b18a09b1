// The connectivity watch on the real "Game" scene: a level whose pack has never been fetched
// waits for the background downloader while the downloading popup and the no-connection
// popup swap as the connection goes and comes; and the no-connection popup over a part.

#include <gmock/gmock.h>

#include <string>

#include "backends/headless/headless_network.h"
#include "engine/ui/image.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "game/state/datamanager.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

using engine::Reachability;

// The same string names a pack and the preference whose presence marks it as fetched: pack(8) is
// "set8" in both roles.
std::string pack(int level) {
  return "set" + std::to_string(level);
}

// The helpers set the report on the headless network and read the outcome from the objects on
// screen, so a test checks what the player would see as well as the manager's own flags.
class Connectivity : public PlayTest {
 protected:
  // Launches at part 1 of `level` on a device that has fetched only "set2" … "set`fetched`"
  // (1: none) and whose network reports `reach` from the first frame on.
  void launch_waiting(int level, int fetched = 1, Reachability reach = Reachability::LocalNetwork) {
    // The report is set inside the seed because the popup is already chosen during start-up; set
    // after the launch, it would come too late for the checks that follow at once.
    launch_at(level, [&](engine::PreferenceStore& p) {
      // With `fetched` = 7 the keys "set8" to "set20" go and "set2" to "set7" stay; with 1 all of
      // them go. "set1" is left out because level 1 needs no pack.
      for (int n = fetched + 1; n <= 20; ++n) p.remove(pack(n));
      handles.network->set_reachability(reach);
    });
  }
  void set_net(Reachability reach) {
    handles.network->set_reachability(reach);
    engine->step();  // the watch tests the report once a frame
  }

  // Both look at the whole hierarchy, so they are also false while maincanvas is hidden. Tests
  // that leave for the map therefore check the popup's own active_self(), which a hidden parent
  // cannot mask.
  bool downloading() const { return active("maincanvas/downlodingpopup"); }
  bool no_connection() const { return active("maincanvas/nointernetpopup"); }
  // The no-connection popup on screen in its lost-connection form: the way home, no close.
  bool lost_form() const {
    return no_connection() && active("maincanvas/nointernetpopup/panel/lostConnection") &&
           active("maincanvas/nointernetpopup/panel/home") &&
           !active("maincanvas/nointernetpopup/panel/nointernet") &&
           !active("maincanvas/nointernetpopup/panel/close");
  }
  // The same four children the other way round, as shownointerntpopup(true) leaves them. The two
  // forms can't both hold, and neither does while the popup is hidden.
  bool plain_form() const {
    return no_connection() && !active("maincanvas/nointernetpopup/panel/lostConnection") &&
           !active("maincanvas/nointernetpopup/panel/home") &&
           active("maincanvas/nointernetpopup/panel/nointernet") &&
           active("maincanvas/nointernetpopup/panel/close");
  }

  // Runs until the downloader is on `level`'s pack and the game manager watches it.
  bool wait_for_downloader_at(int level) {
    // The result is kept across the extra frame, which gives the game manager its turn to see the
    // downloader's new level, so a wait that failed still fails the caller's assertion.
    bool at = wait_until([&] { return gm().AutoDownloadLevelNo == level; });
    engine->step();
    return at;
  }
  bool wait_for_pack(int level) {
    // The key is stored before the waiting level starts, so a test can still look at the state
    // between the two.
    return wait_until([&] { return prefs->has(pack(level)); });
  }
  bool wait_for_start() {
    // Any count above zero will do here; a test that must rule out a second start runs on and
    // compares the count with 1 itself.
    return wait_until([&] { return level_starts() > 0; });
  }
  // The level map's pick of `level`: back on the playing screen, the level starts from part 1.
  void pick_on_map(int level) {
    // Going to the map hid both canvases, so they come back before the start runs, and levelno is
    // set before startintro so that the start is for the picked level.
    gm().videocanvas->set_active(true);
    gm().maincanvas->set_active(true);
    gm().levelno = level;
    gm().startintro();
    gm().levelselector->set_active(false);
    engine->step();
  }
};

// --- What counts as a connection -------------------------------------------------------

struct ReachCase {
  // Used as the end of the generated test name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  Reachability reach;
  // The expected answer of checkinternetconnection(), and with it which of the two popups is up.
  bool connected;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages;
// without it the case would show as raw bytes.
void PrintTo(const ReachCase& c, std::ostream* out) {
  *out << c.name;
}

class Reach : public Connectivity, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(Reach, DecidesBetweenTheDownloadingAndTheLostConnectionPopup) {
  const auto& c = GetParam();
  launch_waiting(3, 1, c.reach);
  // No frame is run between the launch and these checks: start-up itself must pick the popup, and
  // exactly one of the two may be up.
  EXPECT_EQ(gm().checkinternetconnection(), c.connected);
  EXPECT_EQ(downloading(), c.connected);
  EXPECT_EQ(lost_form(), !c.connected);
  EXPECT_FALSE(gm().isCompletedLoading);
  EXPECT_EQ(level_starts(), 0);
}

// Only None counts as offline; mobile data is as good as a local network for the download.
INSTANTIATE_TEST_SUITE_P(Reports, Reach,
                         ::testing::Values(ReachCase{"None", Reachability::None, false},
                                           ReachCase{"MobileData", Reachability::Carrier, true},
                                           ReachCase{"LocalNetwork", Reachability::LocalNetwork,
                                                     true}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- Waiting for the downloader --------------------------------------------------------

TEST_F(Connectivity, ANeverFetchedLevelStartsOnceTheDownloaderHasFetchedItsPack) {
  // Nothing is on the device, so the downloader has to work through "set2" to "set7" before it
  // reaches the pack this level needs.
  launch_waiting(8);
  EXPECT_TRUE(downloading());
  // A point part of the way there: the packs that have arrived so far belong to other levels and
  // must neither start this one nor close the popup.
  ASSERT_TRUE(wait_until([&] { return gm().AutoDownloadLevelNo == 5; }));
  EXPECT_TRUE(downloading());
  EXPECT_EQ(level_starts(), 0);

  ASSERT_TRUE(wait_for_pack(8));
  EXPECT_EQ(level_starts(), 0);
  EXPECT_FALSE(gm().isCompletedLoading);
  // The start follows the stored key by a few frames, hence the wait, but a short limit keeps it
  // from passing on a late start.
  ASSERT_TRUE(wait_until([&] { return level_starts() == 1; }, 2));
  EXPECT_TRUE(gm().isCompletedLoading);
  EXPECT_EQ(gm().ab, Datamanager::set[8]);
  EXPECT_FALSE(downloading());
  EXPECT_FALSE(no_connection());
  // "set2" … "set8", once each: the game manager never asks for the missing pack itself.
  EXPECT_EQ(packs->retrievals().size(), 7u);
}

TEST_F(Connectivity, PopupsSwapAsTheConnectionGoesAndComesAndTheLevelStartsOnce) {
  launch_waiting(3);
  ASSERT_TRUE(wait_for_downloader_at(3));
  ASSERT_TRUE(downloading());
  // Several rounds, because a watch that ended after its first swap would pass a single one.
  for (int round = 0; round < 3; ++round) {
    set_net(Reachability::None);
    EXPECT_TRUE(lost_form()) << round;
    EXPECT_FALSE(downloading()) << round;
    set_net(Reachability::Carrier);
    EXPECT_TRUE(downloading()) << round;
    EXPECT_FALSE(no_connection()) << round;
  }
  ASSERT_TRUE(wait_for_start());
  // Time for a wait left behind by one of the swaps to start the level a second time.
  run_for(3);
  EXPECT_EQ(level_starts(), 1);
  EXPECT_TRUE(gm().isCompletedLoading);
  EXPECT_FALSE(downloading());
  EXPECT_FALSE(no_connection());
}

struct OfflineCase {
  const char* name;
  // With 1 the downloader must still fetch "set2" before this level's "set3"; with 2 it stands at
  // "set3" already.
  int fetched;  // packs on the device: "set2" … this one
};
void PrintTo(const OfflineCase& c, std::ostream* out) {
  *out << c.name;
}

class OfflineStart : public Connectivity, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(OfflineStart, ShowsTheWayHomeUntilTheConnectionReturnsThenTheLevelStarts) {
  launch_waiting(3, GetParam().fetched, Reachability::None);
  EXPECT_TRUE(lost_form());
  EXPECT_FALSE(downloading());
  // Long enough to show that neither the popup nor the start gives way by itself while the device
  // stays offline.
  run_for(10);
  EXPECT_TRUE(lost_form());
  EXPECT_EQ(level_starts(), 0);

  set_net(Reachability::LocalNetwork);
  // Here the downloading popup may take a while to return, unlike in the swap test, where it is
  // expected in the very next frame.
  ASSERT_TRUE(wait_until([&] { return downloading(); }, 20));
  EXPECT_FALSE(no_connection());
  ASSERT_TRUE(wait_for_start());
  EXPECT_TRUE(gm().isCompletedLoading);
}

INSTANTIATE_TEST_SUITE_P(Downloader, OfflineStart,
                         ::testing::Values(OfflineCase{"BehindThisLevel", 1},
                                           OfflineCase{"AtThisLevel", 2}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Connectivity, TheWayHomeTakesTheTapWhileTheLevelWaits) {
  launch_waiting(3, 1, Reachability::None);
  ASSERT_TRUE(lost_form());
  ASSERT_TRUE(active("maincanvas/lodingbar"));  // the level is still loading
  // The loading bar is on screen too, so this works only if the bar does not take the tap meant
  // for the button.
  tap("maincanvas/nointernetpopup/panel/home");
  EXPECT_TRUE(active("levelselector"));
  EXPECT_FALSE(gm().nointernetpopup->active_self());
}

// --- When the watch ends ---------------------------------------------------------------

struct LeaveCase {
  const char* name;
  // A plain function pointer, so the lambdas given for it can't capture. They get the fixture as
  // an argument and can use its public members, such as gm() and engine, but not the protected
  // helpers above.
  void (*leave)(Connectivity&);
};
void PrintTo(const LeaveCase& c, std::ostream* out) {
  *out << c.name;
}

class LeftWhileWaiting : public Connectivity, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeftWhileWaiting, LaterConnectionChangesShowNothingAndThePackStartsNoLevel) {
  launch_waiting(3);
  ASSERT_TRUE(wait_for_downloader_at(3));
  GetParam().leave(*this);
  // The value depends on the way out: the map hides maincanvas and the popup with it, while the
  // settings case hides nothing itself. What matters is that later changes of the connection leave
  // it as it was.
  bool downloading_before = downloading();
  set_net(Reachability::None);
  run_for(1);
  EXPECT_FALSE(gm().nointernetpopup->active_self());
  EXPECT_EQ(downloading(), downloading_before);
  set_net(Reachability::LocalNetwork);
  // The downloader carries on after the level is left, so the pack the level was waiting for does
  // arrive and must find nobody waiting.
  ASSERT_TRUE(wait_for_pack(3));
  run_for(3);
  EXPECT_FALSE(gm().nointernetpopup->active_self());
  EXPECT_EQ(level_starts(), 0);
  EXPECT_FALSE(gm().isCompletedLoading);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LeftWhileWaiting,
    ::testing::Values(LeaveCase{"LevelMap", [](Connectivity& test) { test.gm().loadhomepage(); }},
                      LeaveCase{"SettingsScreen",
                                [](Connectivity& test) {
                                  // Having an object in SettingsCanvas is enough to count as
                                  // having left; a bare one will do.
                                  test.gm().SettingsCanvas = test.engine->create_object("settings");
                                }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Connectivity, AWatchLeftForTheMapDoesNotFollowTheLevelPickedThere) {
  // Only "set8" onwards is missing, so the downloader goes straight to level 8 while level 5 can
  // start from the device.
  launch_waiting(8, 7);
  ASSERT_TRUE(wait_for_downloader_at(8));
  set_net(Reachability::None);
  ASSERT_TRUE(lost_form());
  tap("maincanvas/nointernetpopup/panel/home");
  ASSERT_TRUE(active("levelselector"));
  pick_on_map(5);  // on the device since an earlier run
  set_net(Reachability::LocalNetwork);
  ASSERT_TRUE(wait_until([&] { return level_starts() == 1; }));
  ASSERT_EQ(gm().levelno, 5);
  run_for(1);
  EXPECT_FALSE(downloading());

  set_net(Reachability::None);
  run_for(1);
  EXPECT_FALSE(no_connection());
  // The no-connection popup mutes the part, so a watch left over from level 8 would also be heard
  // here as silence.
  EXPECT_FALSE(part().audio->mute);
  set_net(Reachability::LocalNetwork);
  // The pack the first start was waiting for arrives now; it must neither replace level 5's pack
  // nor cause a second start.
  ASSERT_TRUE(wait_for_pack(8));
  run_for(1);
  EXPECT_EQ(gm().ab, Datamanager::set[5]);
  EXPECT_EQ(level_starts(), 1);
}

TEST_F(Connectivity, PicksFromTheMapWhileOfflineLeaveOneStartsTasks) {
  launch_waiting(3, 1, Reachability::None);
  ASSERT_TRUE(lost_form());
  // Lets the start's tasks settle, so that the counts taken next are a steady baseline.
  run_for(2);
  const std::size_t one_start = gm().running_task_count();
  const std::size_t its_group = gm().start_task_count();
  ASSERT_GT(its_group, 0u);
  // Six picks make a leak plain: one task left behind by each would put the final count six above
  // the baseline.
  for (int pick = 0; pick < 6; ++pick) {
    tap("maincanvas/nointernetpopup/panel/home");
    ASSERT_TRUE(active("levelselector")) << pick;
    EXPECT_EQ(gm().start_task_count(), 0u) << "the way home stops the start";
    pick_on_map(3);
    run_for(2);
    ASSERT_TRUE(lost_form()) << pick;
  }
  EXPECT_EQ(gm().running_task_count(), one_start);
  EXPECT_EQ(gm().start_task_count(), its_group);
  // The connection going and coming swaps the popups in the same tasks.
  for (int round = 0; round < 3; ++round) {
    // Each round ends offline, so the lost-connection form must be up again after the loop.
    set_net(Reachability::LocalNetwork);
    set_net(Reachability::None);
  }
  EXPECT_TRUE(lost_form());
  EXPECT_LE(gm().start_task_count(), its_group + 1);  // and the one wait for the pack
  set_net(Reachability::LocalNetwork);
  ASSERT_TRUE(wait_for_start());
  // The launch and six picks began seven starts in all; only the last may be left to start the
  // level.
  EXPECT_EQ(level_starts(), 1);
}

TEST_F(Connectivity, APackThatArrivesAsTheConnectionGoesLeavesNoPopupOverTheLevel) {
  launch_waiting(3);
  ASSERT_TRUE(wait_for_downloader_at(3));
  // The request is tested for null first. It can be done before the manager has acted on it, and
  // that gap is what this test needs.
  ASSERT_TRUE(wait_until([&] { return gm().bundleRequest && gm().bundleRequest->done(); }));
  // Set directly and not through set_net, whose extra frame would let the manager see the pack
  // before the connection goes.
  handles.network->set_reachability(Reachability::None);  // before anyone has seen the pack
  ASSERT_TRUE(wait_for_start());
  EXPECT_TRUE(gm().isCompletedLoading);
  EXPECT_FALSE(no_connection());
  EXPECT_FALSE(downloading());
  EXPECT_FALSE(part().audio->mute);
}

TEST_F(Connectivity, ConnectionLostAfterThePackHasArrivedShowsNothing) {
  launch_waiting(3);
  ASSERT_TRUE(wait_for_start());
  ASSERT_TRUE(gm().isCompletedLoading);
  // The watch ends with the pack's arrival, so this loss has nothing left to report to.
  set_net(Reachability::None);
  run_for(2);
  EXPECT_FALSE(no_connection());
  EXPECT_FALSE(downloading());
}

// --- The popup over a part ---------------------------------------------------------------

TEST_F(Connectivity, ClosingThePopupDuringAPartUnmutesItAndMakesBothButtonsTouchableAgain) {
  launch_at(2);
  ASSERT_TRUE(wait_for_choices());
  ASSERT_TRUE(active("maincanvas/s1"));
  // By now the part's audio is playing, so the mute below has something to act on.
  run_for(6);
  ASSERT_TRUE(part().audio->is_playing());
  auto& s1 = *part().s1;
  // A tap greys the button and its first child alike, so both must be white again; whether it
  // takes taps is decided by the first child alone.
  auto white = [&](int i) {
    auto& button = s1.child(static_cast<std::size_t>(i));
    return button.get_component<engine::Image>()->color() == engine::Color::white() &&
           button.child(0).get_component<engine::Image>()->color() == engine::Color::white();
  };
  auto touchable = [&](int i) {
    return s1.child(static_cast<std::size_t>(i))
        .child(0)
        .get_component<engine::Image>()
        ->raycast_target();
  };
  // One tap greys button 1 and blocks button 0 as well, which gives closing the popup both effects
  // to undo.
  tap_choice(1);
  ASSERT_FALSE(white(1));
  ASSERT_FALSE(touchable(0));

  // Opened by a direct call with the network left alone, so the popup comes in its plain form,
  // with a close button.
  gm().shownointerntpopup(true);
  EXPECT_TRUE(plain_form());
  EXPECT_TRUE(part().audio->mute);
  // The part's sound comes from two places, the audio source and the video player's track 0, and
  // both must be muted and restored.
  EXPECT_TRUE(player("idelvid")->direct_audio_mute(0));

  tap("maincanvas/nointernetpopup/panel/close");
  EXPECT_FALSE(no_connection());
  EXPECT_FALSE(part().audio->mute);
  EXPECT_FALSE(player("idelvid")->direct_audio_mute(0));
  for (int i : {0, 1}) {
    EXPECT_TRUE(white(i)) << "button " << i;
    EXPECT_TRUE(touchable(i)) << "button " << i;
  }
}

}  // namespace
}  // namespace game::testing
