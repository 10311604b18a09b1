#pragma once

// The layout of a pack archive and its manifest (docs/packs.md).
//
// An archive holds `manifest.json` at its root and one folder per kind of asset:
// `video/` (VideoClip), `sprite/` (Sprite), `audio/` (AudioClip). A file's asset name is
// its file name up to the last "." (`video/Level2Part1_walk0.mp4` is the clip
// "Level2Part1_walk0"); the extension is the decoder's business. The manifest gives what a
// player needs before decoding, by kind and asset name:
//
//   {"format": 1, "pack": "set2",
//    "video":  {"Level2Part1_walk0": {"frame_rate": 30, "frame_count": 180}},
//    "sprite": {"Level2Part1_right": {"width": 290, "height": 290}},
//    "audio":  {"LevelAudio2": {"length": 60}}}

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/packs/pack_result.h"
#include "engine/platform/packs.h"

namespace engine::common {

enum class AssetKind { Video, Sprite, Audio };

inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::size_t kMaxManifestBytes = 4u << 20;

// "video", "sprite", "audio": the folder of a kind in the archive and its manifest key.
std::string_view folder_of(AssetKind kind);

struct EntryAsset {
  AssetKind kind;
  std::string name;
};

// The asset a file entry holds, from its path: a kind folder, then one file name with a
// non-empty asset name. Nothing for any other path.
std::optional<EntryAsset> asset_of_entry(std::string_view path);

// The manifest's assets, with empty sources (the archive gives the files).
struct PackManifest {
  std::string pack;
  PackContents contents;
};

// The manifest, or Corrupt with why it is not one ("video.Level2Part1_walk0.frame_count:
// expected ...").
Result<PackManifest> parse_pack_manifest(std::string_view text);

// Gives each asset of `contents` its file among `asset_files` (paths in the kind folders),
// one to one; or Corrupt with why they do not match (a record without a file, a file
// without a record).
Result<void> assign_sources(PackContents& contents, const std::vector<std::string>& asset_files);

}  // namespace engine::common
