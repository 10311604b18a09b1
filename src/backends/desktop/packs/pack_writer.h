#pragma once

// Writing packs and catalogs in the format the delivery reads (docs/packs.md): the content
// tool (`glimmerfen make-packs`) and the tests build their archives here, so that what is
// published and what is tested are made by the same code.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"
#include "engine/platform/packs.h"

namespace engine::desktop {

// One entry of a zip archive: bytes given in memory, or read from `file` when it is set.
struct ZipEntry {
  enum class Type { File, Directory, Symlink };
  std::string name;
  std::string data;  // a symlink's target
  Type type = Type::File;
  std::filesystem::path file{};
};

// Hears how far the writing of an archive has gone, 0..1.
using WriteProgress = std::function<void(double done)>;

// Writes a zip archive of `entries`, in order, to `out` (replaced when it exists). Entries are
// stored, or deflated when asked; media are already compressed, and stored entries unpack
// fastest. InsufficientStorage when it cannot be written, NotFound when a file is missing.
Result<void> write_zip(const std::filesystem::path& out, const std::vector<ZipEntry>& entries,
                       bool deflate = false, const WriteProgress& progress = {});

// The manifest of `pack` for `contents` (sources are not part of it).
std::string pack_manifest_text(std::string_view pack, const PackContents& contents);

// The archive path of an asset: its kind folder, its name, and the extension of `source`
// ("video/Level2Part1_walk0.mp4").
std::string pack_entry_name(AssetKind kind, std::string_view asset, std::string_view source);

// Writes the archive of `pack` to `out`: the manifest, then each asset of `contents` from
// the file its `source` names. Its catalog entry (file `file`) on success, with the size, the
// SHA-256 and the unpacked size of what was written.
Result<CatalogEntry> write_pack_archive(const std::filesystem::path& out, std::string_view file,
                                        std::string_view pack, const PackContents& contents,
                                        const WriteProgress& progress = {});

// The text of `catalog.json` for `catalog`.
std::string catalog_text(const SourceCatalog& catalog);

// One entry of an archive as its central directory gives it.
struct ArchiveEntry {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool operator==(const ArchiveEntry&) const = default;
};

// The entries of the zip archive `archive`, in its order (what a publisher compares
// between two versions of a pack); Corrupt when it is no zip archive.
Result<std::vector<ArchiveEntry>> list_archive(const std::filesystem::path& archive);

}  // namespace engine::desktop
