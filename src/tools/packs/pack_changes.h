#pragma once

// What a publish changes, pack by pack, against what the folder published before: which
// packs are new, changed or the same, and for a changed one which of its files were added,
// removed or changed and how its size and digest moved. make-packs prints it at every
// publish, and with --diff instead of publishing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"

namespace tools {

struct PackChange {
  enum class Kind { Added, Changed, Same };
  std::string pack;
  Kind kind = Kind::Same;
  std::optional<engine::desktop::CatalogEntry> before;
  engine::desktop::CatalogEntry after;
  // Archive entries ("video/Level2Part1_walk0.mp4"); empty when the old archive could not
  // be read (`before_unreadable`).
  std::vector<std::string> added, removed, changed;
  bool before_unreadable = false;
};

// The packs of `after` (archives below `after_root`) against `before` (archives below
// `before_root`), by pack name.
std::vector<PackChange> pack_changes(const engine::desktop::SourceCatalog* before,
                                     const std::filesystem::path& before_root,
                                     const engine::desktop::SourceCatalog& after,
                                     const std::filesystem::path& after_root);

// One line a pack: "set2: changed, 1 file changed (video/Level2Part1_walk0.mp4); 1048576 ->
// 1049000 bytes; sha256 9f86d081884c7d65 -> 2c26b46b68ffc68f".
std::string change_report(const std::vector<PackChange>& changes);

}  // namespace tools
