#include "game/state/datamanager.h"

#include <algorithm>
#include <limits>
#include <string>

namespace game {

namespace {

constexpr std::string_view kCurrentLevelKey = "currentlevel";
constexpr std::string_view kHighestLevelKey = "Highestlevel";
constexpr std::string_view kAutoplayKey = "isAutoplay";
constexpr std::string_view kMusicKey = "isMusicOn";
constexpr std::string_view kSoundFxKey = "isSoundFx";
constexpr std::string_view kVibrateKey = "isVibrate";
constexpr std::string_view kLevelPassedKey = "LevelPassed";

// The highest level value the game itself stores: the level after the last one.
constexpr std::int32_t kLevelAfterLast = Datamanager::kLevels + 1;

// One flag per "|"-separated piece, true exactly for "1". `well_formed` tells whether the
// text is what SaveboolArray writes: 20 pieces of "0" or "1", each closed by a separator.
std::vector<bool> parse_pieces(std::string_view text, bool& well_formed) {
  std::vector<bool> flags;
  well_formed = true;
  std::size_t begin = 0;
  while (true) {
    std::size_t end = text.find('|', begin);
    std::string_view piece =
        text.substr(begin, end == std::string_view::npos ? text.npos : end - begin);
    flags.push_back(piece == "1");
    bool last = end == std::string_view::npos;
    if (last ? !piece.empty() : (piece != "0" && piece != "1")) well_formed = false;
    if (last) break;
    begin = end + 1;
  }
  if (flags.size() != static_cast<std::size_t>(Datamanager::kLevels) + 1) well_formed = false;
  return flags;
}

}  // namespace

bool Datamanager::is_empty(const std::shared_ptr<engine::LevelPack>& pack) {
  return !pack || !pack->loaded();
}

void Datamanager::attach(engine::PreferenceStore& preferences, engine::Log* log) {
  store = &preferences;
  log_ = log;
}

void Datamanager::log(std::string_view line) {
  if (log_) log_->write(line);
}

// [SECTION] Loading --------------------------------------------------------------------

namespace {

// The stored integer, or nullopt when absent; a value of another type reads as absent.
std::optional<std::int32_t> read_int(engine::PreferenceStore& store, std::string_view key,
                                     void (*log)(std::string_view)) {
  auto value = store.get_int(key);
  if (!value && store.has(key)) {
    log("Datamanager: \"" + std::string(key) + "\" is not an integer; read as absent");
  }
  return value;
}

}  // namespace

void Datamanager::Loaddata() {
  if (!store) {
    log("Datamanager: Loaddata without a preference store; using defaults");
    Currentlevel = 1;
    Currentpart = 1;
    Highestlevel = 1;
    return;
  }
  auto& prefs = *store;
  auto read_level = [&](std::string_view key, std::int32_t low, std::int32_t high) {
    auto value = read_int(prefs, key, &Datamanager::log);
    if (!value) {
      prefs.set_int(key, 1);
      return std::int32_t{1};
    }
    std::int32_t clamped = std::clamp(*value, low, high);
    if (clamped != *value) {
      log("Datamanager: stored \"" + std::string(key) + "\" " + std::to_string(*value) +
          " is out of range; read as " + std::to_string(clamped));
    }
    return clamped;
  };

  // Read as stored: the game manager starts level 1 for 0, a negative value or anything
  // above 20, and every table indexed by it is bounded where it is read.
  Currentlevel = read_level(kCurrentLevelKey, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max());
  Currentpart = 1;
  Highestlevel = read_level(kHighestLevelKey, 1, kLevelAfterLast);

  auto read_flag = [&](std::string_view key, bool& member) {
    if (auto value = read_int(prefs, key, &Datamanager::log)) member = *value != 0;
  };
  read_flag(kAutoplayKey, isAutoplay);
  read_flag(kMusicKey, isMusicOn);
  read_flag(kSoundFxKey, isSoundFx);
  read_flag(kVibrateKey, isVibrate);

  if (auto text = prefs.get_string(kLevelPassedKey)) {
    bool well_formed = true;
    auto flags = parse_pieces(*text, well_formed);
    if (!well_formed) {
      log("Datamanager: stored \"LevelPassed\" is malformed; unreadable entries read as false");
    }
    // Readers walk every entry and index level tables with it: 20 entries at least, 21 at
    // most, and nothing true past the last level.
    flags.resize(std::clamp<std::size_t>(flags.size(), kLevels, kLevels + 1), false);
    if (flags.size() > static_cast<std::size_t>(kLevels)) flags[kLevels] = false;
    LevelPassed = std::move(flags);
  } else if (prefs.has(kLevelPassedKey)) {
    log("Datamanager: \"LevelPassed\" is not a string; read as absent");
  }
}

// [SECTION] Saving ---------------------------------------------------------------------

void Datamanager::SaveData() {
  if (!store) {
    log("Datamanager: SaveData without a preference store; nothing saved");
    return;
  }
  auto& prefs = *store;
  prefs.set_int(kCurrentLevelKey, Currentlevel);
  prefs.set_int(kHighestLevelKey, Highestlevel);
  prefs.set_int(kAutoplayKey, isAutoplay ? 1 : 0);
  prefs.set_int(kMusicKey, isMusicOn ? 1 : 0);
  prefs.set_int(kSoundFxKey, isSoundFx ? 1 : 0);
  prefs.set_int(kVibrateKey, isVibrate ? 1 : 0);
  SaveboolArray(LevelPassed, kLevelPassedKey);
}

void Datamanager::SaveboolArray(const std::vector<bool>& boolArray, std::string_view key) {
  if (!store) return;
  std::string text;
  text.reserve(2 * kLevels);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kLevels); ++i) {
    // A shorter array than the game keeps saves its missing entries as not passed.
    text += (i < boolArray.size() && boolArray[i]) ? "1|" : "0|";
  }
  store->set_string(key, text);
}

std::optional<std::vector<bool>> Datamanager::FillboolArray(std::string_view key) {
  if (!store) return std::nullopt;
  auto text = store->get_string(key);
  if (!text) return std::nullopt;
  bool well_formed = true;
  return parse_pieces(*text, well_formed);
}

// [SECTION] Packs and process state ----------------------------------------------------

void Datamanager::retunbundel(int level) {
  if (level >= 2 && level <= kLevels) Ab = set[static_cast<std::size_t>(level)];
}

void Datamanager::reset() {
  Currentlevel = 0;
  Currentpart = 1;
  Highestlevel = 0;
  isMusicOn = true;
  isSoundFx = true;
  isVibrate = true;
  isAutoplay = true;
  isLsopen = false;
  gm.reset();
  LevelPassed.assign(kLevels, false);
  for (auto& slot : set) slot.reset();
  Ab.reset();
  autodownload.reset();
  SelfAdsShown = false;
  store = nullptr;
  log_ = nullptr;
}

}  // namespace game
