// Unpacking a pack archive: every entry checked before anything is written, nothing
// written outside the pack's folder, and the files read back whole against their CRC.

#include "backends/desktop/packs/pack_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "backends/packs/pack_builder.h"

namespace engine {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;
using test_packs::PackBuilder;
using test_packs::ZipEntry;

// Every test packs and unpacks under one temporary folder: the archive lies at its top and the
// target two folders down. An entry that climbed out of the target, such as `../evil.mp4`, would
// land at `out/evil.mp4`, still inside the temporary folder, where written() finds it.
class PackArchiveTest : public ::testing::Test {
 protected:
  // Must stay declared before the two paths below, whose initializers call temp.path(); members
  // are initialized in order of declaration.
  test_packs::TempFolder temp;
  fs::path archive = temp.path() / "set2.zip";
  fs::path out = temp.path() / "out" / "set2";

  void SetUp() override { fs::create_directories(out); }

  // Writes the bytes over the archive file and unpacks them, always asking for the pack `set2`. An
  // archive of another pack therefore has to fail on its name, whatever else is right about it.
  desktop::Result<UnpackedPack> unpack(const std::string& bytes, const UnpackLimits& limits = {}) {
    test_packs::write_file(archive, bytes);
    return unpack_pack_archive(archive, "set2", out, limits);
  }

  // Everything written by the unpacking, outside its folder included.
  std::vector<std::string> written() {
    // Paths come back relative to the temporary folder, so the archive itself is plain `set2.zip`
    // and is left out. Folders do not count: the target made in SetUp is there even when a test
    // expects an empty list.
    std::vector<std::string> files;
    for (const auto& file : test_packs::files_below(temp.path()))
      if (file != "set2.zip") files.push_back(file);
    return files;
  }
};

TEST_F(PackArchiveTest, WritesEachFileWithItsBytesAndGivesTheAssetsTheirFiles) {
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    // The second round starts from an empty folder, or the files of the stored round could satisfy
    // the checks meant for the deflated one.
    fs::remove_all(out);
    fs::create_directories(out);
    auto result = unpack(test_packs::sample_pack("set2", 5000).zip(deflate));
    ASSERT_TRUE(result.ok()) << result.error().message;
    const auto& unpacked = result.value();

    ASSERT_EQ(unpacked.contents.videos.size(), 2u);
    // The order of the clips is not relied on. With two clips, the walk clip is either the first
    // or else the second, and the source check below fails if it is neither.
    const VideoClip& walk = unpacked.contents.videos[0].name == "Level2Part1_walk0"
                                ? unpacked.contents.videos[0]
                                : unpacked.contents.videos[1];
    // Sources are relative to the pack's folder, which is why the reads below join them to `out`.
    EXPECT_EQ(walk.source, "video/Level2Part1_walk0.mp4");
    EXPECT_EQ(walk.frame_count, 180);
    EXPECT_EQ(unpacked.contents.sprites.at(0).source, "sprite/Level2Part1_right.png");
    EXPECT_EQ(unpacked.contents.audio.at(0).source, "audio/LevelAudio2.ogg");

    // The size given to sample_pack is the run of '#' after the clip's text: 17 characters and
    // 5000 more, 5017 bytes in all.
    EXPECT_EQ(test_packs::read_file(out / walk.source),
              "walk clip of set2" + std::string(5000, '#'));
    EXPECT_EQ(test_packs::read_file(out / "sprite/Level2Part1_right.png"),
              "picture Level2Part1_right");
    EXPECT_EQ(unpacked.files.size(), 5u);  // the manifest and four assets
    // Counted on disk as well as in the result, so a file written but not reported would show.
    EXPECT_EQ(test_packs::files_below(out).size(), 5u);
  }
}

TEST_F(PackArchiveTest, RefusesArchivesThatBreakTheRulesAndWritesNothing) {
  // A new builder for each case, so that an entry added for one never reaches the next.
  auto sample = [] { return test_packs::sample_pack("set2"); };
  const struct {
    std::string what;
    // Entries instead of a finished archive, so that a case can also be a bare list, as the one
    // without a manifest is.
    std::vector<ZipEntry> entries;
    // Searched for inside the error message, so a case may give only the part that tells its rule
    // from the others.
    std::string message;
  } cases[] = {
      {"a parent-folder entry", sample().extra({"../evil.mp4", "x"}).entries(),
       "entry '../evil.mp4': not a relative path"},
      {"a parent folder inside a path", sample().extra({"video/../../evil.mp4", "x"}).entries(),
       "not a relative path"},
      {"an absolute path", sample().extra({"/tmp/glimmerfen-evil", "x"}).entries(),
       "entry '/tmp/glimmerfen-evil': not a relative path"},
      {"a backslash path", sample().extra({"video\\..\\evil.mp4", "x"}).entries(),
       "not a relative path"},
      {"a symbolic link",
       sample().extra({"video/link.mp4", "/etc/passwd", ZipEntry::Type::Symlink}).entries(),
       "entry 'video/link.mp4': a symbolic link"},
      {"names that differ only in case",
       sample().extra({"video/level2part1_walk0.mp4", "x"}).entries(), "given twice"},
      {"two files for one asset", sample().extra({"video/Level2Part1_walk0.webm", "x"}).entries(),
       "a second file for the video asset 'Level2Part1_walk0'"},
      {"a file the manifest does not list", sample().extra({"video/extra.mp4", "x"}).entries(),
       "'video/extra.mp4' has no record in the manifest"},
      {"a file outside the kind folders", sample().extra({"readme.txt", "x"}).entries(),
       "entry 'readme.txt': not a pack file"},
      {"a nested folder", sample().extra({"video/more/a.mp4", "x"}).entries(), "not a pack file"},
      {"a folder outside the kind folders",
       sample().extra({"other", "", ZipEntry::Type::Directory}).entries(),
       "not a folder of a pack"},
      {"a manifest record without its file",
       PackBuilder("set2")
           .video("a", 30, 10)
           .manifest(
               R"({"format": 1, "pack": "set2", "video": {"a": {"frame_rate": 30, "frame_count": 10},
               "b": {"frame_rate": 30, "frame_count": 10}}})")
           .entries(),
       "the video asset 'b', which has no file"},
      {"another pack's archive", test_packs::sample_pack("set3").entries(),
       "the archive is of the pack 'set3', not 'set2'"},
      {"a manifest that is not JSON", sample().manifest("{\"format\": 1,").entries(),
       "manifest.json: not valid JSON"},
      {"no manifest", {{"video/a.mp4", "x"}}, "the archive has no manifest.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    fs::create_directories(out);
    auto result = unpack(test_packs::make_zip(c.entries));
    ASSERT_TRUE(!result.ok());
    const auto& failure = result.error();
    EXPECT_EQ(failure.code, PackError::Corrupt);
    EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
    EXPECT_EQ(written(), std::vector<std::string>{}) << "nothing may be written";
    // An absolute path would land outside the temporary folder, where written() does not look, so
    // it needs a check of its own.
    EXPECT_FALSE(fs::exists("/tmp/glimmerfen-evil"));
  }
}

TEST_F(PackArchiveTest, RefusesWhatIsNotAWholeZipArchive) {
  // A zip archive keeps its directory of entries at the end, so the half kept in the last case has
  // lost it.
  const std::string whole = test_packs::sample_pack("set2").zip();
  const struct {
    std::string what;
    std::string bytes;
  } cases[] = {
      {"not an archive", "this is not a zip file"},
      {"an empty file", ""},
      {"a cut-off archive", whole.substr(0, whole.size() / 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = unpack(c.bytes);
    ASSERT_TRUE(!result.ok());
    EXPECT_EQ(result.error().code, PackError::Corrupt);
    EXPECT_NE(result.error().message.find("not a readable zip archive"), std::string::npos)
        << result.error().message;
    EXPECT_EQ(written(), std::vector<std::string>{});
  }
}

TEST_F(PackArchiveTest, AFileWhoseBytesDoNotMatchItsCrcIsCorrupt) {
  std::string bytes = test_packs::sample_pack("set2", 2000).zip();
  const auto at = bytes.find(std::string(2000, '#'));
  // Without this stop, a failed search would go on: npos + 1000 wraps round to 999, and an
  // unrelated byte would be changed.
  ASSERT_NE(at, std::string::npos);
  // Offset 1000 is in the middle of the 2000 '#', so only file data changes, and no size or zip
  // header does. The archive still opens, and the fault shows only when the entry's data is read.
  // Unlike the other refusals, this test does not ask that nothing was written.
  bytes[at + 1000] = '!';  // stored data changed; the entry's CRC no longer matches
  auto result = unpack(bytes);
  ASSERT_TRUE(!result.ok());
  EXPECT_EQ(result.error().code, PackError::Corrupt);
  EXPECT_NE(result.error().message.find("video/Level2Part1_walk0.mp4"), std::string::npos)
      << result.error().message;
}

TEST_F(PackArchiveTest, AnEntryNamedTwiceIsCorrupt) {
  // libzip will not write one name twice, so the second name is patched in afterwards.
  std::string bytes =
      PackBuilder("set2").video("AAAA", 30, 10, "first").extra({"video/BBBB.mp4", "second"}).zip();
  // A zip archive holds each entry's name in its local header and again in the directory, so every
  // occurrence is replaced. Both names have four letters, which leaves all offsets and lengths
  // valid. The loop ends because the replacement never contains the text searched for.
  for (auto at = bytes.find("BBBB"); at != std::string::npos; at = bytes.find("BBBB"))
    bytes.replace(at, 4, "AAAA");
  auto result = unpack(bytes);
  ASSERT_TRUE(!result.ok());
  EXPECT_EQ(result.error().code, PackError::Corrupt);
  // libzip itself refuses such an archive when opening it.
  EXPECT_NE(result.error().message.find("File already exists"), std::string::npos)
      << result.error().message;
  EXPECT_EQ(written(), std::vector<std::string>{});
}

TEST_F(PackArchiveTest, KeepsWithinItsLimitsOnEntriesAndSize) {
  const std::string bytes = test_packs::sample_pack("set2", 100).zip();
  const struct {
    std::string what;
    // The entry limit comes first, then the total of unpacked bytes. Each case leaves the other
    // limit wide enough: the sample's 5 entries pass a limit of 4 under the default byte total,
    // and stay far below 100 where 200 bytes is the limit.
    UnpackLimits limits;
    std::string message;
  } cases[] = {
      {"too many entries",
       {4, UnpackLimits{}.max_total_bytes},
       "the archive has 5 entries, more than 4"},
      {"too many bytes", {100, 200}, "the archive unpacks to more than 200 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = unpack(bytes, c.limits);
    ASSERT_TRUE(!result.ok());
    EXPECT_NE(result.error().message.find(c.message), std::string::npos) << result.error().message;
    EXPECT_EQ(written(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace engine

namespace engine {
using namespace engine::desktop;
namespace {

// The check takes the archive's bytes and no folder, so this test needs no fixture. It gives the
// contents directly, with sources in the same relative form as unpacking does.
TEST(PackArchiveCheckTest, ChecksArchiveBytesAsUnpackingWouldWithoutWritingAnything) {
  auto good = check_pack_archive(test_packs::sample_pack("set2").zip(/*deflate=*/true), "set2");
  ASSERT_TRUE(good.ok()) << good.error().message;
  EXPECT_EQ(good->videos.size(), 2u);
  EXPECT_EQ(good->audio.at(0).source, "audio/LevelAudio2.ogg");

  const struct {
    std::string what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"not a zip", "PK not really", "not a readable zip archive"},
      {"another pack", test_packs::sample_pack("set3").zip(), "the archive is of the pack 'set3'"},
      {"a link",
       test_packs::sample_pack("set2")
           .extra({"video/x.mp4", "/etc", ZipEntry::Type::Symlink})
           .zip(),
       "entry 'video/x.mp4': a symbolic link"},
      {"larger than allowed", test_packs::sample_pack("set2", 10'000).zip(),
       "the archive unpacks to more than 5000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One set of limits serves all cases, but only the last is meant to meet it: its walk clip
    // alone is 10,017 bytes against the 5000 allowed.
    auto checked = check_pack_archive(c.bytes, "set2", UnpackLimits{100, 5000});
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().code, PackError::Corrupt);
    EXPECT_NE(checked.error().message.find(c.message), std::string::npos)
        << checked.error().message;
  }
}

}  // namespace
}  // namespace engine
