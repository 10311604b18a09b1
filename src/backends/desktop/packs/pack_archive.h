#pragma once

// Unpacking a pack archive into a folder, with every entry checked before anything is
// written: only `manifest.json` and files in the kind folders (pack_manifest.h), each a
// relative path of safe segments (no absolute path, no "..", nothing outside the folder);
// no links or special files; no encrypted entries or compression methods we cannot read;
// no name given twice (letter case aside, so the pack is the same on every file system);
// no asset without a manifest record nor a record without its file; a total size within
// the limit (the catalog's unpacked size), so that a small archive that inflates to a huge
// one is refused before a byte of it is written. Each file is written new (never through an
// existing name or link) and read against its CRC and its declared size, so that a folder that
// unpacked without an error holds exactly the archive's files. Nothing is synced here
// (PackStore::sync does that).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"
#include "engine/platform/packs.h"

namespace engine::desktop {

struct UnpackedPack {
  PackContents contents;  // sources relative to the folder ("video/Level2Part1_walk0.mp4")
  // Every file written, manifest included, with its size.
  std::vector<std::pair<std::string, std::uint64_t>> files;
  std::uint64_t total_bytes = 0;
};

// Checks the archive of the pack `pack_name` held in `bytes` as unpacking would (every entry,
// the manifest, the match between them, the limits) without writing anything: the pack's
// assets with their sources relative to the archive, or Corrupt with why. For the content
// tools and for fuzzing the entry checks.
Result<PackContents> check_pack_archive(std::string_view bytes, std::string_view pack_name,
                                        const UnpackLimits& limits = {});

// Unpacks the archive of the pack `pack_name` into `folder`, which must exist and be empty.
// Failures: Corrupt (the archive), InsufficientStorage (the disk), stopped (`stop` became
// true). On failure the folder may hold some files; the caller removes it.
Result<UnpackedPack> unpack_pack_archive(const std::filesystem::path& archive,
                                         std::string_view pack_name,
                                         const std::filesystem::path& folder,
                                         const UnpackLimits& limits,
                                         const std::atomic<bool>* stop = nullptr);

}  // namespace engine::desktop
