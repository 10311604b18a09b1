// The level map on the real scene: locks, stars and the star animation across openings
// and restarts, the scroll position, the locked-level popup, the first walk into a newly
// reached level, and stored progress that lies beyond the map's tables.

#include <gmock/gmock.h>

#include <string>

#include "around_fixture.h"
#include "engine/ui/animator.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "game/content/levelsel_aud.h"

namespace game::testing {
namespace {

class LevelMap : public AroundTest {
 protected:
  bool star_shown(int level) const { return shown("starimg" + std::to_string(level)); }
  bool star_animates(int level) const {
    return at("starimg" + std::to_string(level)).get_component<engine::Animator>()->enabled();
  }
  bool locked(int level) const { return at("lockimg" + std::to_string(level)).active_self(); }
  // The levels 2 … 20 whose lock is hidden.
  std::vector<int> unlocked() const {
    std::vector<int> levels;
    for (int n = 2; n <= Datamanager::kLevels; ++n)
      if (!locked(n)) levels.push_back(n);
    return levels;
  }
  std::vector<int> stars() const {
    std::vector<int> levels;
    for (int n = 1; n <= Datamanager::kLevels; ++n)
      if (star_shown(n)) levels.push_back(n);
    return levels;
  }
  std::vector<int> animated_stars() const {
    std::vector<int> levels;
    for (int n = 1; n <= Datamanager::kLevels; ++n)
      if (star_shown(n) && star_animates(n)) levels.push_back(n);
    return levels;
  }
  engine::GameObject& girl() const { return at("Girl"); }
  engine::Vec3 where(std::string_view tail) const { return at(tail).world_position(); }
  static std::vector<int> range(int from, int to) {
    std::vector<int> levels;
    for (int n = from; n <= to; ++n) levels.push_back(n);
    return levels;
  }
  void expect_near(engine::Vec3 expected, engine::Vec3 actual) const {
    EXPECT_NEAR(expected.x, actual.x, 0.01f);
    EXPECT_NEAR(expected.y, actual.y, 0.01f);
  }
};

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- Locks and stars --------------------------------------------------------------------

TEST_F(LevelMap, TheHighestPassedLevelsStarAnimatesAtTheFirstOpeningOfARunOnly) {
  launch_at(7, 7, 6);
  open_map();
  EXPECT_EQ(unlocked(), range(2, 7));
  EXPECT_EQ(stars(), range(1, 6));
  EXPECT_THAT(animated_stars(), ElementsAre(6));
  EXPECT_TRUE(Datamanager::isLsopen);

  click("level3");  // a lower level: the map closes at once
  gm().loadhomepage();
  engine->step();
  EXPECT_EQ(stars(), range(1, 6));
  EXPECT_THAT(animated_stars(), IsEmpty());

  restart();
  open_map();
  EXPECT_THAT(animated_stars(), ElementsAre(6));
}

TEST_F(LevelMap, ANewlyPassedLevelsStarAnimatesAtTheNextOpening) {
  launch_at(3, 3, 2);
  open_map();
  EXPECT_THAT(animated_stars(), ElementsAre(2));
  click("level2");
  Datamanager::LevelPassed[2] = true;  // level 3 won meanwhile
  Datamanager::Highestlevel = 4;
  gm().loadhomepage();
  engine->step();
  EXPECT_EQ(stars(), range(1, 3));
  EXPECT_THAT(animated_stars(), ElementsAre(3));
}

TEST_F(LevelMap, LocksAndStarsFollowTheStoredProgress) {
  struct Case {
    const char* name;
    int highest;
    int passed;
    std::vector<int> unlocked;
    std::vector<int> stars;
    std::vector<int> animated;
  };
  const Case cases[] = {
      {"highest level 1 shows nothing, whatever is passed", 1, 5, {}, {}, {}},
      {"only level 1 passed: its star never animates", 2, 1, {2}, {1}, {}},
      {"everything passed", 21, 20, range(2, 20), range(1, 20), {20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    launch_at(1, c.highest, c.passed);
    open_map();
    EXPECT_EQ(unlocked(), c.unlocked);
    EXPECT_EQ(stars(), c.stars);
    EXPECT_EQ(animated_stars(), c.animated);
    TearDown();
  }
}

TEST_F(LevelMap, HighestLevel21IsLoweredTo20AndSavedAtTheNextOpening) {
  launch_at(21, 21, 20);
  EXPECT_EQ(Datamanager::Highestlevel, 21);
  open_map();
  EXPECT_EQ(Datamanager::Highestlevel, 20);
  EXPECT_EQ(prefs->get_int("Highestlevel"), 20);
  open_map();
  EXPECT_EQ(Datamanager::Highestlevel, 20);
}

// Whatever the record holds — a highest level, passed flags or a current level beyond the
// tables, or a scene whose arrays are short — the map uses no entry it does not have.
TEST_F(LevelMap, ProgressBeyondTheTablesNeverReachesPastTheArrays) {
  launch_at(1, 1);
  Datamanager::Highestlevel = 99;
  Datamanager::LevelPassed.assign(40, true);
  gm().levelno = 25;
  auto* body = girl().get_component<engine::RectTransform>();
  engine::Vec2 before = body->anchored_position();
  open_map();
  EXPECT_EQ(Datamanager::Highestlevel, 98);  // lowered by one, once
  EXPECT_EQ(unlocked(), range(2, 20));
  EXPECT_EQ(stars(), range(1, 20));
  EXPECT_THAT(animated_stars(), ElementsAre(20));
  EXPECT_EQ(before, body->anchored_position());  // no level 25 to stand at

  map().levelbtnclick(25);  // sets the level and blocks the map, as the rule says
  EXPECT_EQ(gm().levelno, 25);
  EXPECT_TRUE(shown("Blocker"));

  map().lockimg.resize(3);
  map().starimg.resize(2);
  map().bridge.resize(1);
  map().posBridge.resize(1);
  map().Playertarget.resize(1);
  map().tempvalue = 0;
  gm().levelno = 12;
  gm().loadhomepage();
  engine->step();
  map().levelbtnclick(12);  // no waiting point for level 12: no walk, the level starts
  EXPECT_FALSE(shown("levelselector"));
}

// --- Scrolling and the character at opening ----------------------------------------------

TEST_F(LevelMap, OpeningScrollsToTheCurrentLevel) {
  struct Case {
    int level;
    float y;
  };
  // Level 1 asks for -0.011666666: the scroll view keeps to its bounds.
  const Case cases[] = {{1, 0}, {3, 3 * 0.008333334f - 0.02f}, {10, 10 * 0.008333334f - 0.02f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    launch_at(c.level, 20);
    open_map();
    auto position = map().sr->normalized_position();
    EXPECT_NEAR(position.y, c.y, 1e-5f);
    EXPECT_EQ(position.x, 0);  // the map does not scroll sideways
    TearDown();
  }
}

TEST_F(LevelMap, AfterTheLastLevelTheMapScrollsPastLevel20AndLeavesTheCharacter) {
  launch_at(20, 20, 19);
  open_map();
  engine::Vec3 at_level_20 = girl().world_position();
  gm().levelno = 21;  // the tail end has been reached
  map().game_object().set_active(false);
  gm().loadhomepage();
  engine->step();
  EXPECT_NEAR(map().sr->normalized_position().y, 0.155f, 1e-4f);
  // The map moved under the character's old spot; the character moved with the map.
  engine::Vec3 moved = girl().world_position();
  EXPECT_NEAR(moved.x, at_level_20.x, 0.01f);
  EXPECT_NE(moved.y, at_level_20.y);
}

TEST_F(LevelMap, TheCharacterIdlesAtTheCurrentLevelsWaitingPointAboveItsBridge) {
  launch_at(5, 5, 4);
  open_map();
  expect_near(where("posBridge5"), girl().world_position());
  EXPECT_EQ(girl().sibling_index(), at("bridge5").sibling_index() + 1);
  EXPECT_EQ(girl().get_component<engine::Animator>()->current_state(), "Girlidel");
  EXPECT_TRUE(home_music_playing());
  EXPECT_FALSE(shown("Blocker"));

  TearDown();
  launch_at(1, 1);
  open_map();
  expect_near(where("Playertarget1"), girl().world_position());
  EXPECT_EQ(girl().sibling_index(), at("bridge2").sibling_index() + 1);
}

// --- Choosing a level ---------------------------------------------------------------------

TEST_F(LevelMap, ALockedLevelShowsThePopupAndChangesNothingElse) {
  launch_at(8, 8, 7);
  open_map();
  tap("parentAd/panel/close");  // the self-promotion popup of the run's first opening
  int starts = level_starts();
  tap("level9");
  EXPECT_TRUE(shown("levelselector/popup"));
  EXPECT_EQ(gm().levelno, 8);
  EXPECT_FALSE(shown("Blocker"));
  EXPECT_TRUE(home_music_playing());
  EXPECT_EQ(level_starts(), starts);
  tap("levelselector/popup/panel/ok");
  EXPECT_FALSE(shown("levelselector/popup"));
}

TEST_F(LevelMap, TheFirstTapOnANewlyReachedLevelWalksThereAndStartsItAfterTwoSeconds) {
  launch_at(5, 5, 4);
  open_map();
  tap("parentAd/panel/close");
  part().levelno = 0;  // the level the game manager hands on next
  engine::Vec3 from = girl().world_position();
  engine::Vec3 to = where("Playertarget5");

  tap("level5");
  EXPECT_EQ(prefs->get_int("onetime_anim5"), 1);
  EXPECT_EQ(girl().get_component<engine::Animator>()->current_state(), "walkLeft");
  EXPECT_EQ(girl().transform().local_scale.x, -1);  // level 5 is odd: mirrored
  EXPECT_TRUE(shown("Blocker"));
  EXPECT_FALSE(home_music_playing());
  EXPECT_EQ(gm().levelno, 5);

  run_for(1.5 - 1.0 / 60);  // halfway along a straight line
  engine::Vec3 half = girl().world_position();
  EXPECT_NEAR(half.x, (from.x + to.x) / 2, 1.0f);
  EXPECT_NEAR(half.y, (from.y + to.y) / 2, 1.0f);
  run_for(0.45);
  EXPECT_TRUE(shown("levelselector"));
  EXPECT_EQ(part().levelno, 0);
  run_for(0.1);  // two seconds after the tap the level starts and the map closes
  EXPECT_EQ(part().levelno, 5);
  EXPECT_EQ(part().partno, 1);
  EXPECT_FALSE(shown("levelselector"));
  EXPECT_FALSE(Datamanager::isLsopen);
  EXPECT_TRUE(shown("videocanvas"));
  EXPECT_TRUE(shown("maincanvas"));

  run_for(1);  // the walk ends after the map has closed
  expect_near(to, girl().world_position());
  EXPECT_EQ(girl().transform().local_scale.x, 1);

  // Back on the map later: the walk has been played, the level starts at once.
  gm().loadhomepage();
  engine->step();
  part().levelno = 0;
  map().levelbtnclick(5);
  EXPECT_EQ(part().levelno, 5);
  EXPECT_FALSE(shown("levelselector"));
}

TEST_F(LevelMap, ALowerUnlockedLevelStartsAtOnceWithoutAWalk) {
  launch_at(5, 5, 4);
  open_map();
  map().levelbtnclick(3);
  EXPECT_EQ(part().levelno, 3);
  EXPECT_EQ(part().partno, 1);
  EXPECT_FALSE(prefs->has("onetime_anim3"));
  EXPECT_FALSE(shown("levelselector"));
  run_for(15);  // the pack arrives, then the part starts
  EXPECT_THAT(lines, ::testing::Contains("Startlevel level 3 part 1"));
}

TEST_F(LevelMap, EachLevelsFirstWalkFollowsTheTableOnEveryScreen) {
  struct Screen {
    int width;
    int height;
  };
  for (auto screen : {Screen{1080, 1920}, Screen{1440, 3120}})
    for (int n = 2; n <= Datamanager::kLevels; ++n) {
      SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " level " +
                   std::to_string(n));
      launch_game(screen.width, screen.height, [n](engine::PreferenceStore& p) {
        p.set_int("introplayed", 1);
        p.set_int("currentlevel", n);
        p.set_int("Highestlevel", n);
      });
      open_map();
      map().levelbtnclick(n);
      EXPECT_EQ(prefs->get_int("onetime_anim" + std::to_string(n)), 1);
      auto* animator = girl().get_component<engine::Animator>();
      EXPECT_EQ(animator->current_state(), "walkLeft");
      EXPECT_EQ(girl().transform().local_scale.x, n % 2 == 1 ? -1 : 1);
      EXPECT_EQ(girl().sibling_index(), at("bridge" + std::to_string(n)).sibling_index() + 1);
      run_for(3);
      expect_near(where("Playertarget" + std::to_string(n)), girl().world_position());
      TearDown();
    }
}

TEST_F(LevelMap, LevelOnesWalkStartsFromLevelTwosWaitingPoint) {
  launch_at(1, 1);
  open_map();
  map().levelbtnclick(1);  // the character stands on level 1's place: no walk
  EXPECT_FALSE(prefs->has("onetime_anim1"));

  gm().loadhomepage();
  engine->step();
  map().targetComplete();  // level 1: onto level 3's waiting point …
  engine->step();
  expect_near(where("posBridge3"), girl().world_position());
  girl().set_world_position(where("posBridge2"));  // … or left on level 2's
  map().levelbtnclick(1);
  EXPECT_EQ(prefs->get_int("onetime_anim1"), 1);
  EXPECT_EQ(girl().get_component<engine::Animator>()->current_state(), "walkRight");
  EXPECT_EQ(girl().transform().local_scale.x, 1);
  run_for(3);
  expect_near(where("Playertarget1"), girl().world_position());
}

TEST_F(LevelMap, LevelsSixAndSevenWriteTheirCheckLines) {
  struct Case {
    int level;
    bool walk;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {6, true, {"check level6 point1 Forest to G_yard", "check level6 point2 Direct To Level"}},
      {6, false, {"check level6 point2 Direct To Level"}},
      {7, true, {"check point"}},
      {7, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.walk ? " walk" : " no walk"));
    launch_at(c.level, c.level, c.level - 1, [&](engine::PreferenceStore& p) {
      if (!c.walk) p.set_int("onetime_anim" + std::to_string(c.level), 1);
    });
    open_map();
    lines.clear();
    map().levelbtnclick(c.level);
    std::vector<std::string> checks;
    for (const auto& line : lines)
      if (line.starts_with("check")) checks.push_back(line);
    EXPECT_EQ(checks, c.lines);
    TearDown();
  }
}

// --- Controls for the scene's bindings ------------------------------------------------------

TEST_F(LevelMap, TargetCompleteLogsForLevelsThreeAndFour) {
  launch_at(4, 4);
  open_map();
  lines.clear();
  map().targetComplete();
  EXPECT_THAT(lines, ElementsAre("Level 04 and Level 03"));
}

TEST_F(LevelMap, BottomPosScrollsBackToTheCurrentLevel) {
  launch_at(10, 10);
  open_map();
  map().sr->set_normalized_position({0.5f, 0.9f});
  map().bottomPos();
  EXPECT_NEAR(map().sr->normalized_position().y, 10 * 0.008333334f - 0.02f, 1e-5f);
}

TEST_F(LevelMap, TheMapMusicSwitchesFollowTheMusicSetting) {
  launch_at(3, 3);
  open_map();
  auto& music = *at("levelselector").get_component<levelselAud>();
  music.AudOff();
  EXPECT_FALSE(home_music_playing());
  music.AudOn();
  EXPECT_TRUE(home_music_playing());
  music.AudOff();
  Datamanager::isMusicOn = false;
  music.AudOn();
  map().AudOn();
  EXPECT_FALSE(home_music_playing());
}

}  // namespace
}  // namespace game::testing
