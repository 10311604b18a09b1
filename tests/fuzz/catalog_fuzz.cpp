// A source's catalog.json as a hostile server may send it: parsing ends with a catalog or
// a Corrupt failure, and a catalog it accepts names only what the delivery may use.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "backends/desktop/packs/pack_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::desktop;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto catalog = parse_catalog(text);
  if (!catalog) {
    if (catalog.error().code != engine::PackError::Corrupt || catalog.error().message.empty())
      std::abort();
    return 0;
  }
  for (const auto& [name, entry] : catalog->packs) {
    if (!is_valid_pack_name(name) || !is_safe_relative_path(entry.file)) std::abort();
    if (entry.size > kMaxPackBytes || entry.sha256.size() != 64) std::abort();
    if (entry.unpack_limit() == 0 && entry.size != 0 && !entry.unpacked_size) std::abort();
    if (catalog->find(name) != &entry) std::abort();
  }
  return 0;
}
