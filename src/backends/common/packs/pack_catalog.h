#pragma once

// The catalog of a pack source: `catalog.json` at the source's root, naming each pack's
// archive with its size, its SHA-256 and the bytes it unpacks to (docs/packs.md):
//
//   {"format": 1,
//    "packs": {"set2": {"file": "set2.zip", "size": 1048576, "sha256": "9f86d0…",
//                       "unpacked_size": 1048000}}}
//
// `unpacked_size` came later: a catalog without it is read, and its packs may unpack to at
// most kUnpackedPerPackedByte times their archive's size.
//
// Read strictly: anything that does not fit is an error naming the field, never a guess.
// Keys this version does not know are ignored, so that later catalogs stay readable.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backends/common/packs/pack_result.h"

namespace engine::common {

struct CatalogEntry {
  std::string file;  // relative to the source's root: safe segments joined by "/"
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
  std::optional<std::uint64_t> unpacked_size;

  // The most bytes the archive may unpack to.
  std::uint64_t unpack_limit() const;
  bool operator==(const CatalogEntry&) const = default;
};

struct SourceCatalog {
  std::map<std::string, CatalogEntry, std::less<>> packs;

  const CatalogEntry* find(std::string_view name) const;
};

inline constexpr std::string_view kCatalogFile = "catalog.json";
inline constexpr std::uint64_t kMaxCatalogBytes = 4u << 20;
inline constexpr std::uint64_t kMaxPackBytes = std::uint64_t{1} << 40;
inline constexpr std::uint64_t kUnpackedPerPackedByte = 32;

// The catalog, or Corrupt with the reason it is not one ("packs.set2.sha256: expected 64
// hex digits, saw \"abc\"").
Result<SourceCatalog> parse_catalog(std::string_view text);

}  // namespace engine::common
