#pragma once

// Building what a pack source publishes from a content folder: the level packs "set2" …
// "set20" with their catalog, and level 1's shipped media folder (docs/packs.md,
// "Making packs").
//
// A content folder holds each asset the game's media catalogue names, under the level it
// belongs to, as CONTENT/levelL/NAME.EXT: "level4/Level4Part3_r0.mp4",
// "level4/Level4Part3right.png", "level4/LevelAudio4.ogg", "level1/Level1Part1_walk0.mp4".
// The extension is the media's own, one of those the content tools' table takes
// (tools/content/content_rules.h); one file per name. Each manifest record is what its
// file holds, probed with FFmpeg: a clip's frame rate and picture count, a picture's size,
// a sound's length.
//
// OUT then holds catalog.json, setL.zip for each level 2 … 20, and media/, the shipped
// media folder: level 1's clips at the game's file locations (media/videos/level1/partP/...),
// the only files the game reads from that folder. Archives are written
// under a temporary name and renamed; the catalog is written last, so that a source being
// rebuilt never names an archive that is not whole.

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "backends/desktop/packs/pack_result.h"

namespace tools {

struct MakePacksOptions {
  std::filesystem::path content;
  std::filesystem::path out;
  std::vector<int> levels = all_levels();
  bool level1_media = true;
  // How far the whole job is, 0..1, and what it is on ("set7").
  std::function<void(double done, std::string_view step)> progress;
  // A file packed as it is that check-content warns of, with how to fix it.
  std::function<void(std::string_view line)> warning;

  static std::vector<int> all_levels();
};

// NotFound naming the files the content folder lacks, or else those that cannot be read as
// the media they stand for (nothing is written then); InsufficientStorage when OUT cannot
// be written.
engine::desktop::Result<void> make_packs(const MakePacksOptions& options);

}  // namespace tools
