#pragma once

// Where the game's own files are: those of an installed copy (under <prefix>/share/glimmerfen,
// found from the running executable's folder, whatever the prefix), else the build tree's.
// No path of the build tree is used by an installed copy.

#include <filesystem>
#include <optional>
#include <string>

namespace cli {

struct GameFiles {
  // The sample content: packs/ (catalog.json, set2.zip ...) and packs/media/ (level 1's
  // clips and the scenes' media).
  std::filesystem::path sample;
  // DejaVuSans.ttf and DejaVuSans-Bold.ttf.
  std::filesystem::path fonts;
  // The packs' source of this build (a folder or URL); empty for the sample's packs.
  std::string packs_source;
  bool installed = false;
};

// The files for the executable at `self` (the running one when empty).
GameFiles game_files(const std::filesystem::path& self = {});

// The installed files' folder for an executable at `self`, if it lies in an installed tree.
std::optional<std::filesystem::path> installed_files(const std::filesystem::path& self);

}  // namespace cli
