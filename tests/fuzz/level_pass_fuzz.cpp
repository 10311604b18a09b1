// The level-pass string as the store may hold it after tampering: loading it always gives
// the game 20 or 21 entries with nothing true past the last level, and saving writes the
// 40 characters of the game's own format, which load back as the same flags.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/log.h"
#include "engine/platform/memory_preferences.h"
#include "game/state/datamanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using game::Datamanager;
  engine::MemoryPreferences store;
  engine::Log log;
  store.set_string("LevelPassed", std::string(reinterpret_cast<const char*>(data), size));

  Datamanager::reset();
  Datamanager::attach(store, &log);
  Datamanager::Loaddata();
  const auto loaded = Datamanager::LevelPassed;
  if (loaded.size() != 20 && loaded.size() != 21) std::abort();
  if (loaded.size() == 21 && loaded[20]) std::abort();

  Datamanager::SaveData();
  const auto saved = store.get_string("LevelPassed");
  if (!saved || saved->size() != 40) std::abort();
  for (std::size_t i = 0; i < 20; ++i) {
    const char flag = (*saved)[2 * i];
    if ((flag != '0' && flag != '1') || (*saved)[2 * i + 1] != '|') std::abort();
    if ((flag == '1') != static_cast<bool>(loaded[i])) std::abort();
  }

  Datamanager::Loaddata();
  for (std::size_t i = 0; i < 20; ++i) {
    if (Datamanager::LevelPassed[i] != loaded[i]) std::abort();
  }
  Datamanager::reset();
  return 0;
}
