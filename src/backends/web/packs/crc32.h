#pragma once

// The zip format's CRC-32 (the reflected polynomial 0xEDB88320, as zlib's crc32), for the
// page's checks of a pack's entries: the browser has none, and the desktop's comes with
// libzip, which the web build does not have. Slicing by 8: eight bytes a step through
// tables made at compile time.

#include <cstddef>
#include <cstdint>

namespace engine::web {

// The CRC of `size` bytes at `data` going on from `crc` (0 to begin).
std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace engine::web
