// The game-wide record: loading and saving progress and settings, the level-pass string,
// pack slots, and what damaged stored data reads as.

#include "game/state/datamanager.h"

#include <string>
#include <vector>

#include "game/flow/gamemanager.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

using Writes = std::vector<std::string>;

// Serves tests that look only at a pack's identity and loaded state. It starts loaded and only
// unload() changes that; the load_ methods return null pointers, so it supplies no content.
class FakePack final : public engine::LevelPack {
 public:
  explicit FakePack(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  bool loaded() const override { return loaded_; }
  std::shared_ptr<engine::VideoClip> load_video(std::string_view) const override { return {}; }
  std::shared_ptr<engine::Sprite> load_sprite(std::string_view) const override { return {}; }
  std::shared_ptr<engine::AudioClip> load_audio(std::string_view) const override { return {}; }
  void unload() override { loaded_ = false; }

 private:
  std::string name_;
  bool loaded_ = true;
};

// "1" and "0" per entry of a flag array, so that expectations read as one string.
std::string bits(const std::vector<bool>& flags) {
  std::string out;
  for (bool flag : flags) out += flag ? '1' : '0';
  return out;
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kNonePassed = repeat("0", 20);
const std::string kNonePassedText = repeat("0|", 20);

class DatamanagerTest : public GameTest {
 protected:
  // The base constructor has already reset the class-wide state, so the binding made here holds.
  // It goes through the engine's preferences, which puts Datamanager's writes in the writes
  // journal, and its log lines land in lines.
  DatamanagerTest() { Datamanager::attach(engine.preferences(), &engine.logger()); }

  // Reads the store beneath the journal. An absent key gives a marker text, which differs from a
  // stored empty string.
  std::string stored_string(const std::string& key) {
    auto value = stored().get_string(key);
    return value ? *value : "<none>";
  }
};

// --- Loading ----------------------------------------------------------------------------

TEST_F(DatamanagerTest, FirstLaunchWritesOnlyTheLevelKeysAndKeepsTheDefaults) {
  Datamanager::Loaddata();

  // Both levels are 0 after a reset, so these 1s come from Loaddata, which stores a default for an
  // absent level key. The settings and the level-pass string are absent too, but are not written.
  EXPECT_EQ((Writes{"currentlevel=1", "Highestlevel=1"}), writes);
  EXPECT_EQ(1, Datamanager::Currentlevel);
  EXPECT_EQ(1, Datamanager::Currentpart);
  EXPECT_EQ(1, Datamanager::Highestlevel);
  EXPECT_EQ(kNonePassed, bits(Datamanager::LevelPassed));
  EXPECT_TRUE(Datamanager::isMusicOn);
  EXPECT_TRUE(Datamanager::isSoundFx);
  EXPECT_TRUE(Datamanager::isVibrate);
  EXPECT_TRUE(Datamanager::isAutoplay);
  // An absent key is normal on a first launch, so it leaves no log line; damaged values do.
  EXPECT_TRUE(lines.empty());
}

TEST_F(DatamanagerTest, StoredSettingsReadZeroAsOffAndAnyOtherIntegerAsOn) {
  struct Case {
    const char* key;
    std::int32_t stored;
    bool* member;
    bool expected;
  };
  // Zero is off; 5 and -1 show that the test is for non-zero, not for 1 or for positive.
  const Case cases[] = {
      {"isMusicOn", 0, &Datamanager::isMusicOn, false},
      {"isMusicOn", 5, &Datamanager::isMusicOn, true},
      {"isSoundFx", 0, &Datamanager::isSoundFx, false},
      {"isVibrate", -1, &Datamanager::isVibrate, true},
      {"isAutoplay", 0, &Datamanager::isAutoplay, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.stored));
    // reset() unbinds the store, so attach() has to follow it before Loaddata can read anything.
    Datamanager::reset();
    Datamanager::attach(engine.preferences());
    clear_store();
    // Both level keys are present and valid, so Loaddata has no default to write and writes must
    // stay empty.
    store({{"currentlevel", 4}, {"Highestlevel", 4}, {c.key, c.stored}});
    writes.clear();

    Datamanager::Loaddata();

    EXPECT_EQ(c.expected, *c.member);
    EXPECT_EQ(4, Datamanager::Currentlevel);
    EXPECT_TRUE(writes.empty());
  }
}

TEST_F(DatamanagerTest, LoadingAlwaysStartsAtPartOne) {
  store({{"currentlevel", 6}, {"Highestlevel", 7}});
  Datamanager::Currentpart = 3;

  Datamanager::Loaddata();

  EXPECT_EQ(1, Datamanager::Currentpart);
  EXPECT_EQ(6, Datamanager::Currentlevel);
  EXPECT_EQ(7, Datamanager::Highestlevel);
}

// --- The level-pass string --------------------------------------------------------------

TEST_F(DatamanagerTest, LevelPassStringSurvivesASaveAndLoadRoundTrip) {
  Datamanager::LevelPassed[0] = true;
  Datamanager::LevelPassed[1] = true;
  Datamanager::SaveData();
  // Twenty pieces of two characters, a flag and its bar: 2 passed and 18 not, 40 characters.
  const std::string saved = "1|1|" + repeat("0|", 18);
  ASSERT_EQ(saved, stored_string("LevelPassed"));

  Datamanager::LevelPassed.assign(20, false);
  Datamanager::Loaddata();

  // The text ends in a bar, so splitting it yields an empty 21st piece, which reads as false.
  // Saving writes just 20 flags, so the string stays at 40 characters and does not grow by a piece
  // with each round trip.
  ASSERT_EQ(21u, Datamanager::LevelPassed.size());
  EXPECT_EQ("11" + repeat("0", 19), bits(Datamanager::LevelPassed));
  Datamanager::SaveData();
  EXPECT_EQ(saved, stored_string("LevelPassed"));
  EXPECT_EQ(40u, stored_string("LevelPassed").size());
}

TEST_F(DatamanagerTest, FillboolArrayGivesOneEntryPerPieceAndNothingForAnAbsentKey) {
  EXPECT_FALSE(Datamanager::FillboolArray("LevelPassed").has_value());

  // The pieces are 1, empty, 0, 1 and x. An empty piece keeps its place and, like x, reads as
  // false, so later flags do not shift: 10010.
  store({{"flags", std::string("1||0|1|x")}});
  auto flags = Datamanager::FillboolArray("flags");

  ASSERT_TRUE(flags.has_value());
  EXPECT_EQ("10010", bits(*flags));
}

TEST_F(DatamanagerTest, SavingAShortArrayStillWritesFortyCharacters) {
  Datamanager::SaveboolArray({true, false, true}, "LevelPassed");

  EXPECT_EQ("1|0|1|" + repeat("0|", 17), stored_string("LevelPassed"));
}

// --- Damaged stored data ----------------------------------------------------------------

// Whatever the store holds, loading gives levels in range and at least 20 level flags with
// nothing true past the last level; wrong types read as absent.
// The level at which play resumes is read as stored, whatever its value: the game manager
// starts level 1 for anything outside 1 to 20, and nothing indexes a table with it.
TEST_F(DatamanagerTest, CurrentLevelIsReadAsStored) {
  // Values on both sides of the 1 to 20 range. Here stored names the loop value and hides the
  // fixture's stored(), so the last check has to read through the engine's preferences.
  for (std::int32_t stored : {-5, 0, 21, 22, 999}) {
    SCOPED_TRACE(stored);
    Datamanager::reset();
    Datamanager::attach(engine.preferences(), &engine.logger());
    clear_store();
    store({{"currentlevel", stored}, {"Highestlevel", 4}});
    writes.clear();
    Datamanager::Loaddata();
    EXPECT_EQ(stored, Datamanager::Currentlevel);
    // An out-of-range value still counts as present, so no default is written over it, and
    // SaveData then puts the same number back.
    EXPECT_TRUE(writes.empty());
    Datamanager::SaveData();
    EXPECT_EQ(stored, engine.preferences().get_int("currentlevel"));
  }
}

TEST_F(DatamanagerTest, DamagedStoredValuesReadAsSafeValues) {
  struct Case {
    const char* name;
    std::map<std::string, Value> stored;
    std::int32_t current;
    std::int32_t highest;
    std::string passed;  // expected LevelPassed as bits
    Writes writes;       // written by Loaddata
  };
  const std::map<std::string, Value> levels = {{"currentlevel", 3}, {"Highestlevel", 4}};
  // insert() keeps an entry whose key is already there, so a case's own value wins over the valid
  // one: a case with Highestlevel 0 keeps 0 and gets only currentlevel 3 from levels.
  auto with = [&](std::map<std::string, Value> extra) {
    for (const auto& entry : levels) extra.insert(entry);
    return extra;
  };
  // Highestlevel is held to 1 to 21, where 21 is one past the last level: 0 and -3 become 1, and
  // 99 becomes 21. Only an exact 1 is a passed level, so in x|y|1|z|-1|11| just the third flag is
  // true. Short lists are padded to 20 flags; the 31 pieces from 30 repeats are cut to 21, the
  // last false. A level key of the wrong type is replaced by 1 and written back, while a setting
  // of the wrong type stays on, even for a 0, and is not written.
  const Case cases[] = {
      {"highest level 0", with({{"Highestlevel", 0}}), 3, 1, kNonePassed, {}},
      {"highest level 99", with({{"Highestlevel", 99}}), 3, 21, kNonePassed, {}},
      {"highest level -3", with({{"Highestlevel", -3}}), 3, 1, kNonePassed, {}},
      {"short level-pass string",
       with({{"LevelPassed", std::string("1|0")}}),
       3,
       4,
       "1" + repeat("0", 19),
       {}},
      {"empty level-pass string", with({{"LevelPassed", std::string()}}), 3, 4, kNonePassed, {}},
      {"garbage pieces",
       with({{"LevelPassed", std::string("x|y|1|z|-1|11|")}}),
       3,
       4,
       "001" + repeat("0", 17),
       {}},
      {"too many pieces",
       with({{"LevelPassed", repeat("1|", 30)}}),
       3,
       4,
       repeat("1", 20) + "0",
       {}},
      {"enormous string without separators",
       with({{"LevelPassed", std::string(1 << 20, '1')}}),
       3,
       4,
       kNonePassed,
       {}},
      {"enormous string of pieces",
       with({{"LevelPassed", repeat("1|", 1 << 18)}}),
       3,
       4,
       repeat("1", 20) + "0",
       {}},
      {"current level as a string",
       with({{"currentlevel", std::string("3")}}),
       1,
       4,
       kNonePassed,
       {"currentlevel=1"}},
      {"highest level as a float",
       with({{"Highestlevel", 4.0f}}),
       3,
       1,
       kNonePassed,
       {"Highestlevel=1"}},
      {"music flag as a string", with({{"isMusicOn", std::string("0")}}), 3, 4, kNonePassed, {}},
      {"sound flag as a float", with({{"isSoundFx", 0.0f}}), 3, 4, kNonePassed, {}},
      {"vibration flag as a string",
       with({{"isVibrate", std::string("0")}}),
       3,
       4,
       kNonePassed,
       {}},
      {"autoplay flag as a float", with({{"isAutoplay", 0.0f}}), 3, 4, kNonePassed, {}},
      {"level-pass flags as an integer", with({{"LevelPassed", 1}}), 3, 4, kNonePassed, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Datamanager::reset();
    Datamanager::attach(engine.preferences(), &engine.logger());
    clear_store();
    store(c.stored);
    writes.clear();
    lines.clear();

    Datamanager::Loaddata();

    EXPECT_EQ(c.current, Datamanager::Currentlevel);
    EXPECT_EQ(c.highest, Datamanager::Highestlevel);
    EXPECT_EQ(c.passed, bits(Datamanager::LevelPassed));
    EXPECT_EQ(c.writes, writes);
    EXPECT_TRUE(Datamanager::isMusicOn && Datamanager::isSoundFx && Datamanager::isVibrate &&
                Datamanager::isAutoplay);
    EXPECT_FALSE(lines.empty()) << "damaged data is reported";

    Datamanager::SaveData();
    EXPECT_EQ(40u, stored_string("LevelPassed").size());
  }
}

// --- Saving -----------------------------------------------------------------------------

TEST_F(DatamanagerTest, SaveDataWritesEveryKeyInItsOrder) {
  Datamanager::Currentlevel = 5;
  Datamanager::Highestlevel = 6;
  Datamanager::isAutoplay = false;
  Datamanager::isMusicOn = true;
  Datamanager::isSoundFx = false;
  Datamanager::isVibrate = true;
  // Five flags are given; the fifth and the 15 added by the save make the 16 zeros expected in the
  // last write.
  Datamanager::LevelPassed = {true, true, true, true, false};

  Datamanager::SaveData();

  EXPECT_EQ((Writes{"currentlevel=5", "Highestlevel=6", "isAutoplay=0", "isMusicOn=1",
                    "isSoundFx=0", "isVibrate=1", "LevelPassed=1|1|1|1|" + repeat("0|", 16)}),
            writes);
}

// --- Pack slots -------------------------------------------------------------------------

TEST_F(DatamanagerTest, RetunbundelSelectsOnlyTheSlotsOfLevelsTwoToTwenty) {
  auto previous = std::make_shared<FakePack>("previous");
  auto seven = std::make_shared<FakePack>("set7");
  struct Case {
    int level;
    std::shared_ptr<engine::LevelPack> slot7;
    std::shared_ptr<engine::LevelPack> expected;
  };
  // Levels outside 2 to 20 leave Ab alone, even though slot 7 is filled. Level 7 takes whatever
  // its slot holds, so an empty slot replaces the previous pack with null.
  const Case cases[] = {
      {1, seven, previous},  {21, seven, previous}, {0, seven, previous},
      {-4, seven, previous}, {7, seven, seven},     {7, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // Both are set again for each case because the call may change Ab; starting from a pack that
    // is not null shows that the null of the last case comes from the call.
    Datamanager::set[7] = c.slot7;
    Datamanager::Ab = previous;

    Datamanager::retunbundel(c.level);

    EXPECT_EQ(c.expected, Datamanager::Ab);
  }
}

TEST_F(DatamanagerTest, AnUnloadedPackCountsAsAnEmptySlot) {
  auto pack = std::make_shared<FakePack>("set3");
  EXPECT_TRUE(Datamanager::is_empty(nullptr));
  EXPECT_FALSE(Datamanager::is_empty(pack));

  // The pointer stays non-null; only loaded() turns false, and is_empty() goes by that too.
  pack->unload();

  EXPECT_TRUE(Datamanager::is_empty(pack));
}

// --- Process reset ----------------------------------------------------------------------

TEST_F(DatamanagerTest, ResetRestoresEveryDefaultAndUnbindsTheStore) {
  // Each stored value differs from the default after a reset, so a member that reset() missed
  // would still show its loaded value.
  store({{"currentlevel", 9},
         {"Highestlevel", 12},
         {"isMusicOn", 0},
         {"isSoundFx", 0},
         {"isVibrate", 0},
         {"isAutoplay", 0},
         {"LevelPassed", repeat("1|", 20)}});
  Datamanager::Loaddata();
  Datamanager::Currentpart = 2;
  Datamanager::isLsopen = true;
  Datamanager::SelfAdsShown = true;
  Datamanager::set[5] = std::make_shared<FakePack>("set5");
  Datamanager::Ab = Datamanager::set[5];

  Datamanager::reset();

  EXPECT_EQ(0, Datamanager::Currentlevel);
  EXPECT_EQ(1, Datamanager::Currentpart);
  EXPECT_EQ(0, Datamanager::Highestlevel);
  EXPECT_TRUE(Datamanager::isMusicOn && Datamanager::isSoundFx && Datamanager::isVibrate &&
              Datamanager::isAutoplay);
  EXPECT_FALSE(Datamanager::isLsopen);
  EXPECT_FALSE(Datamanager::SelfAdsShown);
  EXPECT_EQ(kNonePassed, bits(Datamanager::LevelPassed));
  EXPECT_EQ(nullptr, Datamanager::set[5]);
  EXPECT_EQ(nullptr, Datamanager::Ab);
  EXPECT_FALSE(Datamanager::gm);
  EXPECT_EQ(nullptr, Datamanager::store);

  writes.clear();
  Datamanager::SaveData();  // unbound: nothing reaches the old store
  EXPECT_TRUE(writes.empty());
}

}  // namespace
}  // namespace game::testing
