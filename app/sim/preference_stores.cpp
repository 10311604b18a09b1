#include "sim/preference_stores.h"

#include <iostream>

#include "engine/platform/memory_preferences.h"
#ifndef __EMSCRIPTEN__
#include "backends/desktop/sqlite_preferences.h"
#endif

namespace sim {

std::unique_ptr<engine::PreferenceStore> make_memory_store() {
  return std::make_unique<engine::MemoryPreferences>();
}

engine::Result<std::unique_ptr<engine::PreferenceStore>> open_data_store(
    const std::filesystem::path& dir) {
#ifdef __EMSCRIPTEN__
  // The web build has no SQLite: its runs keep their preferences in memory.
  return engine::Error{"--data '" + dir.string() + "': the web build keeps no data folder"};
#else
  auto store = std::make_unique<engine::desktop::SqlitePreferences>(
      dir, [](std::string_view line) { std::cerr << "glimmerfen sim: " << line << "\n"; });
  if (!store->persistent()) {
    // A run asked to keep its data must not quietly lose it.
    return engine::Error{"cannot keep preferences in '" + dir.string() + "' (see the lines above)"};
  }
  return std::unique_ptr<engine::PreferenceStore>(std::move(store));
#endif
}

}  // namespace sim
