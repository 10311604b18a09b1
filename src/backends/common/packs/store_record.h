#pragma once

// `store.json`, the record the pack store writes last into a stored pack's folder: the pack,
// the SHA-256 of the archive it came from, and every file with its size.
//
//   {"format": 1, "pack": "set2", "sha256": "9f86d0…",
//    "files": {"manifest.json": 412, "video/Level2Part1_walk0.mp4": 1048576}}

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/common/packs/pack_result.h"

namespace engine::common {

struct StoreRecord {
  std::string pack;
  std::string sha256;
  std::vector<std::pair<std::string, std::uint64_t>> files;  // relative paths, with sizes
};

inline constexpr std::uint64_t kMaxStoreRecordBytes = 4u << 20;

// The record of the pack `pack`, or Corrupt with why the text is not one (a record of
// another pack, a file path that is not a safe relative path).
Result<StoreRecord> parse_store_record(std::string_view text, std::string_view pack);

std::string store_record_text(const StoreRecord& record);

}  // namespace engine::common
