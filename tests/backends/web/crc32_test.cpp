// The page's CRC-32 (slicing by 8) against the check value of the zip format's CRC and a
// bit-at-a-time reference, at every length and alignment around its 8-byte steps, and
// going on from a CRC over pieces as the page computes it.

#include "backends/web/packs/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::test_packs {
namespace {

std::uint32_t bitwise_crc32(const std::string& bytes) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char byte : bytes) {
    c ^= byte;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

std::uint32_t crc_of(const std::string& bytes, std::uint32_t from = 0) {
  return web::crc32(from, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Crc32, GivesTheZipFormatsCheckValue) {
  EXPECT_EQ(crc_of("123456789"), 0xcbf43926u);
  EXPECT_EQ(crc_of(""), 0u);
}

TEST(Crc32, MatchesABitwiseReferenceAtEveryLengthAndAlignment) {
  std::string bytes(300, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  for (std::size_t offset = 0; offset < 8; ++offset)
    for (std::size_t length = 0; length + offset <= 40; ++length) {
      const std::string part = bytes.substr(offset, length);
      EXPECT_EQ(crc_of(part), bitwise_crc32(part)) << offset << " + " << length;
    }
  EXPECT_EQ(crc_of(bytes), bitwise_crc32(bytes));
}

TEST(Crc32, GoesOnFromTheCrcOfTheBytesBefore) {
  std::string bytes(1000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131);
  for (std::size_t cut : {0u, 1u, 7u, 8u, 333u, 1000u})
    EXPECT_EQ(crc_of(bytes.substr(cut), crc_of(bytes.substr(0, cut))), crc_of(bytes)) << cut;
}

}  // namespace
}  // namespace engine::test_packs
