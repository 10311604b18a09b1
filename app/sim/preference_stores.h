#pragma once

// The preference store that outlives every simulated process: in memory, or the desktop
// build's SQLite store in a data folder (so a script can continue where another ended).

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/preferences.h"
#include "engine/result.h"

namespace sim {

std::unique_ptr<engine::PreferenceStore> make_memory_store();
// An error when the folder cannot hold a store.
engine::Result<std::unique_ptr<engine::PreferenceStore>> open_data_store(
    const std::filesystem::path& dir);

}  // namespace sim
