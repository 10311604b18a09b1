/*
 * Parses a zip archive from bytes in memory, measuring offsets and lengths against the bytes there
 * before reading through them. The end record in the tail gives the directory's span, the
 * directory's records give each entry's place, and a place leads through the local header to the
 * entry's data. Calls go in that order, each taking what the one before returned; no state is kept
 * between them.
 */
#include "backends/web/packs/zip_directory.h"

#include "backends/web/packs/crc32.h"

namespace engine::web {

namespace {

using common::pack_failure;
using common::PackFailure;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocator64Signature = 0x07064b50;
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kEntryBytes = 46;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kLocalHeaderBytes = 30;

PackFailure corrupt(std::string message) {
  return pack_failure(PackError::Corrupt, std::move(message));
}

// Zip numbers are little-endian: bytes 50 4b give 0x4b50. The unsigned char cast stops bytes from
// 0x80 up being sign-extended. Bounds are the caller's to check first.
std::uint32_t u16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
  return u16(bytes, at) | u16(bytes, at + 2) << 16;
}

}  // namespace

Result<ZipDirectorySpan> find_zip_directory(std::string_view tail, std::uint64_t archive_size) {
  if (tail.size() > archive_size || tail.size() < kEndBytes)
    return corrupt("not a readable zip archive (no end of its directory)");
  // The end record is the last one whose comment reaches the archive's end exactly.
  const std::size_t last = tail.size() - kEndBytes;
  const std::size_t first = last > 65535 ? last - 65535 : 0;
  // The test precedes the decrement, so `at` runs from `last` down to `first` inclusive, and a
  // `first` of 0 ends the loop before a wrapped index is read.
  for (std::size_t at = last + 1; at-- > first;) {
    // The length test passes over signature bytes that merely occur inside a comment or an entry's
    // data.
    if (u32(tail, at) != kEndSignature || at + kEndBytes + u16(tail, at + 20) != tail.size())
      continue;
    if (at >= 20 && u32(tail, at - 20) == kLocator64Signature)
      return corrupt("a zip64 archive, which packs never need and this page does not read");
    if (u16(tail, at + 4) != 0 || u16(tail, at + 6) != 0 || u16(tail, at + 8) != u16(tail, at + 10))
      return corrupt("an archive split over several disks");
    ZipDirectorySpan span;
    span.entries = u16(tail, at + 10);
    span.size = u32(tail, at + 12);
    span.offset = u32(tail, at + 16);
    // From a place in the tail to one in the archive: with 100000 bytes, a tail of 65557 and `at`
    // 65535, the record starts at 34443 + 65535 = 99978.
    const std::uint64_t end_at = archive_size - tail.size() + at;
    if (span.offset > end_at || span.size > end_at - span.offset)
      return corrupt("not a readable zip archive (its directory lies outside it)");
    return span;
  }
  return corrupt("not a readable zip archive (no end of its directory)");
}

Result<CheckedZip> read_zip_directory(std::string_view directory, const ZipDirectorySpan& span,
                                      const common::UnpackLimits& limits) {
  if (directory.size() != span.size) return corrupt("the archive's directory cannot be read");
  common::ArchiveChecker checker(limits);
  TRY(checker.count(span.entries));
  CheckedZip checked;
  std::size_t at = 0;
  for (std::uint64_t index = 0; index < span.entries; ++index) {
    // `at` moves only past records known to fit, so this subtraction cannot wrap.
    if (directory.size() - at < kEntryBytes || u32(directory, at) != kEntrySignature)
      return corrupt("entry " + std::to_string(index) + " cannot be read");
    const std::size_t name_length = u16(directory, at + 28);
    const std::size_t extra_length = u16(directory, at + 30);
    const std::size_t comment_length = u16(directory, at + 32);
    const std::size_t record = kEntryBytes + name_length + extra_length + comment_length;
    if (directory.size() - at < record)
      return corrupt("entry " + std::to_string(index) + " cannot be read");

    ZipEntryPlace place;
    place.name = std::string(directory.substr(at + kEntryBytes, name_length));
    const std::string what = "entry " + common::shown_entry_name(place.name);
    const std::uint32_t flags = u16(directory, at + 8);
    place.method = static_cast<int>(u16(directory, at + 10));
    place.crc = u32(directory, at + 16);
    place.compressed_size = u32(directory, at + 20);
    place.size = u32(directory, at + 24);
    place.local_offset = u32(directory, at + 42);
    // All ones in a 32-bit field is zip64's mark that the real value is in the extra field; offset
    // 34 holds the disk the entry starts on.
    if (place.compressed_size == 0xffffffff || place.size == 0xffffffff ||
        place.local_offset == 0xffffffff || u16(directory, at + 34) != 0)
      return corrupt(what + ": zip64 sizes, which packs never need and this page does not read");
    // With the directory at 1000 and a local header at 900, the header ends at 930 and at most 70
    // compressed bytes fit. The local name and extra field are counted later, in entry_data.
    if (place.local_offset + kLocalHeaderBytes > span.offset ||
        place.compressed_size > span.offset - place.local_offset - kLocalHeaderBytes)
      return corrupt(what + ": its data lies outside the archive");

    common::DirectoryEntry entry;
    entry.index = index;
    entry.name = place.name;
    // The high byte tells which system's conventions the attributes follow.
    entry.opsys = static_cast<std::uint8_t>(u16(directory, at + 4) >> 8);
    entry.attributes = u32(directory, at + 38);
    entry.encrypted = (flags & 1) != 0;
    entry.method_supported = place.method == 0 || place.method == 8;
    entry.size = place.size;
    TRY(checker.add(entry));
    if (place.method == 0 && place.compressed_size != place.size)
      return corrupt(what + ": stored, but its two sizes differ");
    // Every earlier entry was pushed too, or the read would have ended, so this place lands at
    // position `index`, as the plan's indexes need.
    checked.places.push_back(std::move(place));
    at += record;
  }
  // With a count of 2 but three records, the third is left over and refused here.
  if (at != directory.size()) return corrupt("the archive's directory holds more than its entries");
  checked.plan = TRY(checker.finish());
  return checked;
}

// The result is a view into `archive`, valid only while those bytes stay in place.
Result<std::string_view> entry_data(std::string_view archive, const ZipEntryPlace& place) {
  const std::string what = "entry '" + place.name + "'";
  if (place.local_offset > archive.size() ||
      archive.size() - place.local_offset < kLocalHeaderBytes ||
      u32(archive, place.local_offset) != kLocalSignature)
    return corrupt(what + ": no local header where the directory says");
  const std::size_t name_at = place.local_offset + kLocalHeaderBytes;
  const std::size_t name_length = u16(archive, place.local_offset + 26);
  const std::size_t extra_length = u16(archive, place.local_offset + 28);
  if (archive.size() - name_at < name_length || archive.substr(name_at, name_length) != place.name)
    return corrupt(what + ": its local header names another file");
  // Lengths come from the local header because its extra field may differ from the directory's. At
  // offset 0, a 13-byte name and no extra field put the data at 43.
  const std::size_t from = name_at + name_length + extra_length;
  if (from > archive.size() || archive.size() - from < place.compressed_size)
    return corrupt(what + ": its data lies outside the archive");
  return archive.substr(from, place.compressed_size);
}

Result<void> check_stored_entry(std::string_view data, const ZipEntryPlace& place) {
  const std::string what = "entry '" + place.name + "'";
  if (data.size() != place.size)
    return corrupt(what + (data.size() < place.size ? ": holds less than its stated size"
                                                    : ": holds more than its stated size"));
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Zip's CRC covers the uncompressed bytes, which for a stored entry are the data as it lies.
  if (crc32(0, bytes, data.size()) != place.crc)
    return corrupt(what + ": its CRC does not match its data");
  return {};
}

}  // namespace engine::web
