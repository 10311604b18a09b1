#pragma once

// Test helper: the level packs the game plays, as archives. Each holds every clip, picture
// and sound the game asks for at that level, under the game's names, with the synthetic
// content's timings and sizes in its manifest and a short distinct text as each file.

#include <filesystem>
#include <string>
#include <vector>

#include "backends/packs/pack_builder.h"

namespace engine::test_packs {

// The pack "set" + level (2 … 20); a revision above 1 is the same pack republished with
// other bytes in every file.
PackBuilder game_pack(int level, int revision = 1);

// The bytes a game pack's file holds, so a test can tell the file came from the archive
// (and from which revision of it).
std::string game_asset_data(const std::string& asset, int revision = 1);

// A level's pack as published: revision 1 is "setN.zip", a later one "setN-rR.zip".
struct PublishedPack {
  int level = 2;
  int revision = 1;
};

// Writes the archive of each pack and a catalog.json listing them into `folder`.
void write_game_packs(const std::filesystem::path& folder, const std::vector<PublishedPack>& packs);

}  // namespace engine::test_packs
