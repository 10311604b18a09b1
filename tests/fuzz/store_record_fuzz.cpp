// A stored pack's store.json as a damaged or tampered store may hold it: parsing ends with
// a record or a Corrupt failure; a record it accepts names only safe relative paths, and
// writing it out reads back as the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "backends/desktop/packs/pack_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::desktop;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = parse_store_record(text, "set2");
  if (!record) {
    if (record.error().code != engine::PackError::Corrupt || record.error().message.empty())
      std::abort();
    return 0;
  }
  if (record->pack != "set2") std::abort();
  for (const auto& [path, bytes] : record->files) {
    if (!is_safe_relative_path(path)) std::abort();
  }
  auto again = parse_store_record(store_record_text(*record), "set2");
  if (!again || again->sha256 != record->sha256 || again->files != record->files) std::abort();
  return 0;
}
