#pragma once

// Test helper: pack archives and catalogs made in memory, with the writer the content tool
// uses (pack_writer.h), plus raw entries for archives that break the rules.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/packs/pack_writer.h"
#include "support/temp_folder.h"

namespace engine::test_packs {

// The packs' Result, not the engine's of the same name (the tests live inside `engine`).
using engine::desktop::Result;

using ZipEntry = engine::desktop::ZipEntry;

// The bytes of a zip archive with `entries` in order (stored, or deflated when asked).
std::string make_zip(const std::vector<ZipEntry>& entries, bool deflate = false);

// A pack: each asset a file in its kind folder with a manifest record, plus extra entries.
class PackBuilder {
 public:
  explicit PackBuilder(std::string pack);

  PackBuilder& video(const std::string& name, double frame_rate, long frame_count,
                     std::string data = {}, const std::string& extension = ".mp4");
  PackBuilder& sprite(const std::string& name, int width, int height, std::string data = {});
  PackBuilder& audio(const std::string& name, double length, std::string data = {});
  PackBuilder& extra(ZipEntry entry);
  // Replaces the manifest the builder would write.
  PackBuilder& manifest(std::string text);

  std::string manifest_text() const;
  std::vector<ZipEntry> entries() const;
  std::string zip(bool deflate = false) const;

 private:
  std::string pack_;
  std::string videos_, sprites_, audio_;  // manifest records, comma-joined
  std::vector<ZipEntry> files_;
  std::vector<ZipEntry> extras_;
  std::optional<std::string> manifest_;
};

// A small pack of `pack` with two clips, a picture and a level audio, each file's bytes
// distinct, and `padding` extra bytes in the first clip.
PackBuilder sample_pack(const std::string& pack, std::size_t padding = 0);

struct CatalogItem {
  std::string pack;
  std::string file;
  std::string archive;                               // size and SHA-256 are taken from it…
  std::optional<std::string> sha256 = std::nullopt;  // …unless given
  std::optional<std::uint64_t> size = std::nullopt;
  std::optional<std::uint64_t> unpacked_size = std::nullopt;  // left out when not given
};
std::string catalog_json(const std::vector<CatalogItem>& items);

std::string sha256_of(const std::string& data);
std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& data);

using test_support::TempFolder;

// Every file below `folder` (relative paths, sorted); links are listed too.
std::vector<std::string> files_below(const std::filesystem::path& folder);

}  // namespace engine::test_packs
