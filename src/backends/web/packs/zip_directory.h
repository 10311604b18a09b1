#pragma once

// A pack archive's zip directory, read from its bytes in the page (the browser has no zip
// reader; the desktop's libzip is not in the web build): the end record found in the
// archive's last bytes, then the central directory's entries, each checked against the
// pack's archive rules (backends/common/packs/archive_rules.h). Entries may be stored or
// deflated (the page inflates them with DecompressionStream); zip64 archives, archives
// split over disks and entries whose sizes do not fit 32 bits are refused, as packs never
// need them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/packs/archive_rules.h"
#include "backends/common/packs/pack_result.h"

namespace engine::web {

using common::Result;

// Where the central directory lies in the archive.
struct ZipDirectorySpan {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
};

// How many of the archive's last bytes hold its end record, whatever its comment.
inline constexpr std::uint64_t kZipTailBytes = 22 + 65535;

// The directory's place from `tail`, the archive's last bytes (at most kZipTailBytes, all
// of them when the archive is shorter), or Corrupt.
Result<ZipDirectorySpan> find_zip_directory(std::string_view tail, std::uint64_t archive_size);

// One entry's place in the archive, for the page to read it.
struct ZipEntryPlace {
  std::string name;
  std::uint64_t local_offset = 0;  // its local header
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  int method = 0;  // 0 stored, 8 deflated
};

struct CheckedZip {
  common::ArchivePlan plan;           // PlannedFile::index is an index into `places`
  std::vector<ZipEntryPlace> places;  // every entry, in directory order
};

// The directory's entries (`directory`: the bytes at `span`), checked against the archive
// rules within `limits`; or Corrupt with the first that breaks one.
Result<CheckedZip> read_zip_directory(std::string_view directory, const ZipDirectorySpan& span,
                                      const common::UnpackLimits& limits);

// The entry's data as it lies in `archive` (the whole archive's bytes): after its local
// header, which must be where the directory says and name the same file; or Corrupt.
Result<std::string_view> entry_data(std::string_view archive, const ZipEntryPlace& place);

// A stored entry's data checked against its size and CRC; or Corrupt.
Result<void> check_stored_entry(std::string_view data, const ZipEntryPlace& place);

}  // namespace engine::web
