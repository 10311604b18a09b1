#pragma once

// The game-wide record: progress, settings, fixed per-level tables, loaded level packs and
// the two long-lived controllers, all class-wide (one copy per process).
//
// Every component reads and writes these members directly on the main thread. `Loaddata`
// fills progress and settings from the preference store once at start-up; `SaveData` is
// the only way back. Whatever the store holds, the members come out in range: levels are
// clamped, `LevelPassed` has 20 or 21 entries and nothing true past entry 19.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/platform/packs.h"
#include "engine/platform/preferences.h"

namespace game {

class gamemanager;
class bundelautodownload;

class Datamanager {
 public:
  Datamanager() = delete;

  static constexpr int kLevels = 20;
  static constexpr int kParts = 3;

  // --- Progress and settings ----------------------------------------------------------
  inline static std::int32_t Currentlevel = 0;  // 0..21 once loaded
  inline static std::int32_t Currentpart = 1;
  inline static std::int32_t Highestlevel = 0;  // 1..21 once loaded
  inline static bool isMusicOn = true;
  inline static bool isSoundFx = true;
  inline static bool isVibrate = true;
  inline static bool isAutoplay = true;
  inline static bool isLsopen = false;
  inline static engine::Ref<gamemanager> gm;

  // --- Fixed per-level tables ---------------------------------------------------------
  // Per level (indexed by the level itself; entry 0 unused), one digit per part: the
  // number of choice buttons of that part.
  static constexpr std::array<std::string_view, 21> checknumberofchoice = {
      "000", "223", "223", "223", "223", "223", "233", "233", "233", "233", "233",
      "233", "233", "233", "233", "233", "233", "233", "233", "233", "233"};

  // True once a level has been completed, entry level - 1. A saved string reads back as
  // 21 entries, the last one false.
  inline static std::vector<bool> LevelPassed = std::vector<bool>(kLevels, false);

  // Levels whose outcomes wait for the idle clip's loop point, entry level - 1.
  static constexpr std::array<bool, kLevels> slowmolevels = {
      false, false, false, false, false, false, false, false, true,  true,
      false, false, false, false, false, false, false, false, false, false};

  // Seconds into the right-choice clip at which the success tick shows, [level - 1][part - 1].
  static constexpr std::array<std::array<std::int32_t, kParts>, kLevels> timeofright = {{
      {5, 6, 6},   {13, 9, 15},  {8, 10, 10}, {12, 20, 19}, {10, 13, 10},
      {8, 8, 8},   {10, 7, 5},   {14, 12, 8}, {9, 9, 7},    {9, 10, 10},
      {12, 7, 12}, {22, 14, 13}, {10, 9, 13}, {18, 20, 32}, {11, 13, 10},
      {12, 12, 9}, {17, 17, 13}, {5, 11, 43}, {20, 17, 8},  {4, 6, 24},
  }};

  // --- Level packs --------------------------------------------------------------------
  // set[N] is the slot of level N's pack "setN" (N = 2..20; entries 0 and 1 unused).
  inline static std::array<std::shared_ptr<engine::LevelPack>, 21> set{};
  // The slot last selected by `retunbundel`.
  inline static std::shared_ptr<engine::LevelPack> Ab;
  inline static engine::Ref<bundelautodownload> autodownload;
  inline static bool SelfAdsShown = false;

  // A slot is empty when it holds nothing or a pack that has been unloaded.
  static bool is_empty(const std::shared_ptr<engine::LevelPack>& pack);

  // --- Persistence --------------------------------------------------------------------
  // Binds the preference store (and optionally the log that reports damaged values).
  // The store must outlive its use; `reset` unbinds it.
  static void attach(engine::PreferenceStore& store, engine::Log* log = nullptr);
  inline static engine::PreferenceStore* store = nullptr;

  // Reads progress and settings; writes "currentlevel" and "Highestlevel" with 1 when
  // they are absent. A value of the wrong type counts as absent.
  static void Loaddata();
  // Writes the progress and settings keys in a fixed order, then "LevelPassed".
  static void SaveData();
  // Stores the first 20 entries as "1|" / "0|" pieces: always 40 characters.
  static void SaveboolArray(const std::vector<bool>& boolArray, std::string_view key);
  // One entry per "|"-separated piece (empty pieces kept), true where the piece is "1";
  // nullopt when the key is absent or holds no string.
  static std::optional<std::vector<bool>> FillboolArray(std::string_view key);

  // Selects level `level`'s slot into `Ab` for levels 2..20; leaves `Ab` alone otherwise.
  static void retunbundel(int level);

  // Every member back to its default and no store bound, as a new process sees it.
  static void reset();

 private:
  inline static engine::Log* log_ = nullptr;
  static void log(std::string_view line);
};

}  // namespace game
