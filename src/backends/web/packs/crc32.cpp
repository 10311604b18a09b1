/*
 * Folds the running CRC into the first four of each eight bytes, combines eight table lookups into
 * the next CRC, and takes the last 0 to 7 bytes singly.
 */
#include "backends/web/packs/crc32.h"

#include <array>

namespace engine::web {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  // tables[k][n]: the CRC of byte n followed by k zero bytes.
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t n = 0; n < 256; ++n)
      tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xff];
  return tables;
}

constexpr Tables kTables = make_tables();

// Read byte by byte, so `p` needs no alignment.
std::uint32_t load_le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::uint32_t crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  // Undoes the inversion the previous call ended with, so a CRC can go on over several pieces; 0
  // begins with all bits set.
  std::uint32_t c = ~crc;
  for (; size >= 8; data += 8, size -= 8) {
    const std::uint32_t low = load_le32(data) ^ c;
    const std::uint32_t high = load_le32(data + 4);
    // The first byte has seven more after it in the step, hence table 7; the last has none, hence
    // table 0.
    c = kTables[7][low & 0xff] ^ kTables[6][(low >> 8) & 0xff] ^ kTables[5][(low >> 16) & 0xff] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xff] ^ kTables[2][(high >> 8) & 0xff] ^
        kTables[1][(high >> 16) & 0xff] ^ kTables[0][high >> 24];
  }
  for (; size > 0; ++data, --size) c = kTables[0][(c ^ *data) & 0xff] ^ (c >> 8);
  return ~c;
}

}  // namespace engine::web
