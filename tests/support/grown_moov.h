#pragma once

// A copy of an MP4 whose moov box (its index) is grown by a padding box inside it, which a
// demuxer skips, so the copy plays as the original does but has a header of any size. The
// original moov is left in place as a padding box of its own size, so nothing the index
// points at moves, and the grown moov goes to the end of the file.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace test_support {

// Writes `to` from `from` with a moov of `moov_bytes` (its size in 64 bits when
// `large_size`). Throws when `from` has no moov or it does not fit in `moov_bytes`.
inline void write_with_moov_of(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::int64_t moov_bytes, bool large_size = false) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto big_endian = [](std::uint64_t value, int count) {
    std::string out;
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8)
      out += static_cast<char>(value >> shift);
    return out;
  };
  std::size_t at = 0, moov = std::string::npos, moov_size = 0;
  while (at + 8 <= bytes.size()) {
    std::uint64_t size = 0;
    for (int i = 0; i < 4; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
    if (size < 8) break;  // the sample's writers use 32-bit sizes only
    if (bytes.compare(at + 4, 4, "moov") == 0) {
      moov = at;
      moov_size = size;
    }
    at += size;
  }
  if (moov == std::string::npos || at != bytes.size())
    throw std::runtime_error(from.string() + " has no moov box");
  const std::string body = bytes.substr(moov + 8, moov_size - 8);
  const std::int64_t head = large_size ? 16 : 8;
  const std::int64_t padding = moov_bytes - head - static_cast<std::int64_t>(body.size());
  if (padding < 8) throw std::runtime_error("the moov of " + from.string() + " does not fit");
  bytes.replace(moov + 4, 4, "free");
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (large_size)
    out << big_endian(1, 4) << "moov" << big_endian(static_cast<std::uint64_t>(moov_bytes), 8);
  else
    out << big_endian(static_cast<std::uint64_t>(moov_bytes), 4) << "moov";
  out << body << big_endian(static_cast<std::uint64_t>(padding), 4) << "free"
      << std::string(static_cast<std::size_t>(padding - 8), '\0');
}

}  // namespace test_support
