#pragma once

// Building what a pack source publishes from a content folder: the level packs "set2" …
// "set20" with their catalog, and level 1's shipped media folder (docs/packs.md,
// "Making packs" and "Publishing packs").
//
// A content folder holds each asset the game's media catalogue names, under the level it
// belongs to, as CONTENT/levelL/NAME.EXT (content_plan.h), NAME.EXT one of the
// files the content tools' one table takes (tools/content/content_rules.h). OUT then holds
// catalog.json, one archive per pack named by its content ("set7-<16 hex>.zip"), and media/, the
// shipped media folder: level 1's clips at the game's file locations
// (media/videos/level1/partP/...).
//
// The same content gives the same archives and catalog entries byte for byte. Packs built
// are merged into the catalog OUT already has, so building some levels drops no other pack,
// and OUT can be published into while clients read it (published_folder.h).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/packs/catalog_signature.h"
#include "backends/desktop/packs/pack_formats.h"
#include "tools/packs/pack_changes.h"

namespace tools {

struct MakePacksOptions {
  std::filesystem::path content;
  std::filesystem::path out;
  std::vector<int> levels = all_levels();
  bool level1_media = true;
  // Builds in a scratch folder and reports what would change in OUT, writing nothing there.
  bool dry_run = false;
  // Also removes the archives only the replaced catalog named (normally kept one publish,
  // for clients that read that catalog just before).
  bool prune = false;
  // Signs the catalog and writes the signature beside it, catalog.json.sig (a catalog
  // published without one has an older signature removed).
  std::optional<engine::desktop::SigningKey> signing_key;
  // How far the whole job is, 0..1, and what it is on ("set7").
  std::function<void(double done, std::string_view step)> progress;
  // A file packed as it is that check-content warns of, with how to fix it.
  std::function<void(std::string_view line)> warning;

  static std::vector<int> all_levels();
};

struct MadePacks {
  std::vector<PackChange> changes;   // the packs built, against what OUT had
  std::vector<std::string> removed;  // archives of older publishes removed from OUT
};

// NotFound naming the files the content folder lacks, or else those that cannot be read as
// the media they stand for (nothing is written then); Corrupt when OUT has a catalog that
// cannot be read; InsufficientStorage when OUT cannot be written.
engine::desktop::Result<MadePacks> make_packs(const MakePacksOptions& options);

}  // namespace tools
