#pragma once

// The catalog of a pack source: `catalog.json` at the source's root, naming each pack's
// archive with its size and SHA-256 (docs/packs.md):
//
//   {"format": 1,
//    "packs": {"set2": {"file": "set2.zip", "size": 1048576, "sha256": "9f86d0…"}}}
//
// Read strictly: anything that does not fit is an error naming the field, never a guess.
// Keys this version does not know are ignored, so that later catalogs stay readable.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine::desktop {

struct CatalogEntry {
  std::string file;  // relative to the source's root: safe segments joined by "/"
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
};

struct SourceCatalog {
  std::map<std::string, CatalogEntry, std::less<>> packs;

  const CatalogEntry* find(std::string_view name) const;
};

inline constexpr std::string_view kCatalogFile = "catalog.json";
inline constexpr std::uint64_t kMaxCatalogBytes = 4u << 20;
inline constexpr std::uint64_t kMaxPackBytes = std::uint64_t{1} << 40;

// The catalog, or the reason it is not one ("packs.set2.sha256: expected 64 hex digits, saw
// \"abc\"").
std::variant<SourceCatalog, std::string> parse_catalog(std::string_view text);

}  // namespace engine::desktop
