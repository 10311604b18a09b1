#pragma once

// Test helper: the level packs the game plays, as archives. Each holds every clip, picture
// and sound the game asks for at that level, under the game's names, with the synthetic
// content's timings and sizes in its manifest and a short distinct text as each file.

#include <filesystem>
#include <string>
#include <vector>

#include "backends/packs/pack_builder.h"

namespace engine::test_packs {

// The pack "set" + level (2 … 20).
PackBuilder game_pack(int level);

// The bytes a game pack's file holds, so a test can tell the file came from the archive.
std::string game_asset_data(const std::string& asset);

// Writes "setN.zip" for each level and a catalog.json listing them into `folder`.
void write_game_packs(const std::filesystem::path& folder, const std::vector<int>& levels);

}  // namespace engine::test_packs
