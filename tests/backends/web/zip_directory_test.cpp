// The page's zip directory reader on archives libzip wrote (the content tool's writer): a
// pack's entries are found where they are, stored or deflated, and judged by the same rules
// as the desktop's unpacking; damaged directories are refused, never read past their end.

#include "backends/web/packs/zip_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/packs/pack_builder.h"

namespace engine::test_packs {
namespace {

using web::CheckedZip;
using web::ZipDirectorySpan;

// The end of the archive, where a zip keeps its end record; an archive shorter than kZipTailBytes
// is given whole.
std::string tail_of(const std::string& zip) {
  const std::size_t n = std::min<std::size_t>(zip.size(), web::kZipTailBytes);
  return zip.substr(zip.size() - n);
}

// Two steps, as the page does not need the whole archive: the tail tells where the directory lies,
// then just those bytes are read. `span->offset` counts from the start of the archive, not of the
// tail, which is why the full size goes in as well. An error of either step comes out the same
// way.
web::Result<CheckedZip> read(const std::string& zip, common::UnpackLimits limits = {}) {
  auto span = web::find_zip_directory(tail_of(zip), zip.size());
  if (!span) return span.release_error();
  return web::read_zip_directory(zip.substr(span->offset, span->size), *span, limits);
}

// The bytes of an entry as the page reads them: after its local header, `compressed_size`.
std::string data_of(const std::string& zip, const web::ZipEntryPlace& place) {
  // Zip numbers are little-endian. Without the casts a byte of 0x80 or more could turn negative
  // and spoil the sum.
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8;
  };
  // A local header is 30 fixed bytes, then the name and the extra field, whose lengths stand at 26
  // and 28. For "manifest.json" without an extra field the data begins 30 + 13 + 0 = 43 bytes
  // after the header's start.
  const std::size_t from =
      place.local_offset + 30 + u16(place.local_offset + 26) + u16(place.local_offset + 28);
  return zip.substr(from, place.compressed_size);
}

TEST(ZipDirectory, APacksEntriesAreFoundWhereTheyAreAndPlanned) {
  for (bool deflate : {false, true}) {
    const PackBuilder pack = sample_pack("set2", 3000);
    const std::string zip = pack.zip(deflate);
    auto checked = read(zip);
    ASSERT_TRUE(checked) << checked.error().message;
    ASSERT_TRUE(checked->plan.manifest);
    // One less than the entries, because the manifest is kept apart in `plan.manifest`.
    EXPECT_EQ(checked->plan.files.size(), pack.entries().size() - 1);
    for (const auto& entry : pack.entries()) {
      // Gives a pointer into `checked->places`, or null when the name is missing, so the assertion
      // below can name the entry.
      const auto* place = [&]() -> const web::ZipEntryPlace* {
        for (const auto& p : checked->places)
          if (p.name == entry.name) return &p;
        return nullptr;
      }();
      ASSERT_NE(place, nullptr) << entry.name;
      EXPECT_EQ(place->size, entry.data.size());
      // Method 0 means stored, where the archive's bytes are the file's own. Deflated entries are
      // compared by their unpacked size alone, since nothing here inflates them.
      if (place->method == 0) {
        EXPECT_EQ(data_of(zip, *place), entry.data) << entry.name;
      }
    }
    // Method 8 is deflate. Without this check the second round could pass on an archive in which
    // nothing was deflated.
    if (deflate) {
      int deflated = 0;
      for (const auto& p : checked->places) deflated += p.method == 8;
      EXPECT_GT(deflated, 0);
    }
  }
}

TEST(ZipDirectory, TheArchiveRulesAreTheDesktops) {
  // A link among the entries, a file outside the kind folders, a manifest of another pack.
  PackBuilder link = sample_pack("set2");
  // The path itself is one a pack may use, so the entry can only be refused for being a link; the
  // second text is the link's target.
  link.extra({"video/Level2Part1_w0.mp4", "../../etc/passwd", ZipEntry::Type::Symlink});
  auto linked = read(link.zip());
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().message, "entry 'video/Level2Part1_w0.mp4': a symbolic link");

  PackBuilder stray = sample_pack("set2");
  stray.extra({"notes.txt", "x"});
  auto strayed = read(stray.zip());
  ASSERT_FALSE(strayed);
  EXPECT_NE(strayed.error().message.find("not a pack file"), std::string::npos);

  // The manifest is matched to the files by the same reader as the desktop's.
  const std::string zip = sample_pack("set3").zip();
  // Reading succeeds, because the directory alone does not tell which pack was wanted. The
  // mismatch shows when the manifest is matched against "set2".
  auto checked = read(zip);
  ASSERT_TRUE(checked);
  auto manifest =
      common::match_manifest(sample_pack("set3").manifest_text(), "set2", checked->plan);
  ASSERT_FALSE(manifest);
  EXPECT_NE(manifest.error().message.find("of the pack 'set3', not 'set2'"), std::string::npos);
}

TEST(ZipDirectory, AnArchiveThatUnpacksPastItsLimitIsRefused) {
  common::UnpackLimits limits;
  // Far below what the sample unpacks to. The directory states the sizes, so the refusal needs no
  // unpacking.
  limits.max_total_bytes = 100;
  auto checked = read(sample_pack("set2", 500).zip(), limits);
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.error().message.find("unpacks to more than 100 bytes"), std::string::npos);
}

// One way to damage a good archive. `name` becomes part of the test's name, so it may hold only
// letters, digits and underscores; `says` is a piece of the expected message.
struct Damage {
  const char* name;
  const char* says;
  // Changes the archive (its end record is its last 22 bytes: no comment).
  void (*apply)(std::string& zip);
};

// Overwrites four bytes in place, lowest first, so 0x00ffffff is written as ff ff ff 00. The
// archive keeps its length, and `at + 3` must lie within it.
void put32(std::string& zip, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

class DamagedZip : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedZip, IsRefusedAsCorrupt) {
  // Made anew for each case, so that one damage never adds to another.
  std::string zip = sample_pack("set2").zip();
  GetParam().apply(zip);
  auto checked = read(zip);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, PackError::Corrupt);
  EXPECT_NE(checked.error().message.find(GetParam().says), std::string::npos)
      << checked.error().message;
}

// Positions are counted from the start of the 22-byte end record: the disk's number at 4, the two
// entry counts at 8 and 10, the directory's size at 12 and its offset at 16.
INSTANTIATE_TEST_SUITE_P(
    ZipDirectory, DamagedZip,
    ::testing::Values(
        Damage{"no_end_record", "no end of its directory",
               [](std::string& zip) { zip.resize(zip.size() - 22); }},
        Damage{"too_short", "no end of its directory",
               [](std::string& zip) { zip = zip.substr(zip.size() - 10); }},
        Damage{"directory_past_the_end", "lies outside it",
               [](std::string& zip) { put32(zip, zip.size() - 22 + 16, 0x7fffffff); }},
        Damage{"directory_size_too_large", "lies outside it",
               [](std::string& zip) { put32(zip, zip.size() - 22 + 12, 0x00ffffff); }},
        Damage{"more_entries_than_there_are", "cannot be read",
               [](std::string& zip) {
                 // Both counts, on this disk and in total, are changed alike; otherwise they would
                 // contradict each other and the archive might be refused for that instead.
                 zip[zip.size() - 22 + 8] = 60;
                 zip[zip.size() - 22 + 10] = 60;
               }},
        Damage{"split_over_disks", "split over several disks",
               [](std::string& zip) { zip[zip.size() - 22 + 4] = 1; }},
        Damage{"entry_signature_wrong", "cannot be read",
               [](std::string& zip) {
                 // Reads the directory's offset from the end record: 6 bytes before the end is 22
                 // - 6 = 16 into it. Three of its four bytes are enough for an archive below 16
                 // MB.
                 const std::size_t at = static_cast<unsigned char>(zip[zip.size() - 6]) |
                                        static_cast<unsigned char>(zip[zip.size() - 5]) << 8 |
                                        static_cast<unsigned char>(zip[zip.size() - 4]) << 16;
                 // The first letter of the "PK" that opens the first directory entry.
                 zip[at] = 'X';
               }},
        Damage{"zip64_sizes", "zip64",
               [](std::string& zip) {
                 const std::size_t at = static_cast<unsigned char>(zip[zip.size() - 6]) |
                                        static_cast<unsigned char>(zip[zip.size() - 5]) << 8 |
                                        static_cast<unsigned char>(zip[zip.size() - 4]) << 16;
                 // At 24 in a directory entry stands the unpacked size; all ones there is the zip
                 // format's sign that the real size is in a zip64 field.
                 put32(zip, at + 24, 0xffffffff);
               }},
        Damage{"entry_data_past_the_directory", "outside the archive",
               [](std::string& zip) {
                 const std::size_t at = static_cast<unsigned char>(zip[zip.size() - 6]) |
                                        static_cast<unsigned char>(zip[zip.size() - 5]) << 8 |
                                        static_cast<unsigned char>(zip[zip.size() - 4]) << 16;
                 // At 42 stands the offset of the entry's local header. 0x00ffffff is nearly 16
                 // MB, far past the end of this small archive, while the directory itself stays
                 // readable.
                 put32(zip, at + 42, 0x00ffffff);
               }}),
    [](const ::testing::TestParamInfo<Damage>& test) { return test.param.name; });

}  // namespace
}  // namespace engine::test_packs
