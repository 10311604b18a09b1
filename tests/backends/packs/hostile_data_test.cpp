// Pack data made to hurt: documents nested a million deep, links and odd files where the
// store keeps its folders and downloads, FIFOs and folders where a source's files should
// be, and an archive that inflates to far more than the catalog says. Each ends in a clear
// error or in the pack fetched as it should be, never a crash, a hang, or a write or a
// removal outside the store.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/pack_store.h"
#include "backends/packs/delivery_fixture.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;

// The brackets balance, so nested(3) gives "[[[]]]" and the text is well-formed JSON at each
// depth. A parser that refuses it does so for the depth alone, not for a syntax error.
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// [SECTION] Nesting -----------------------------------------------------------------------------

TEST(DeeplyNestedJsonTest, EveryFormatRefusesItAsCorruptWithoutWalkingIt) {
  const std::string deep = nested(1'000'000);
  const struct {
    std::string what;
    // The parsers return different result types, so each lambda below drops the parsed value and
    // passes on only the error. The lambdas capture nothing, which is what lets them convert to
    // this plain function pointer.
    Result<void> (*parse)(const std::string&);
  } cases[] = {
      {"catalog: the packs",
       [](const std::string& d) -> Result<void> {
         auto parsed = parse_catalog(R"({"format": 1, "packs": )" + d + "}");
         if (!parsed) return parsed.error();
         return {};
       }},
      {"catalog: an unknown key",
       [](const std::string& d) -> Result<void> {
         // Here the format and the packs are in order and the nesting sits under a key of no use
         // to the catalog, so the depth limit has to cover values that would otherwise be skipped.
         auto parsed = parse_catalog(R"({"format": 1, "packs": {}, "later": )" + d + "}");
         if (!parsed) return parsed.error();
         return {};
       }},
      {"manifest: a kind",
       [](const std::string& d) -> Result<void> {
         auto parsed = parse_pack_manifest(R"({"format": 1, "pack": "set2", "video": )" + d + "}");
         if (!parsed) return parsed.error();
         return {};
       }},
      {"store record: the pack",
       [](const std::string& d) -> Result<void> {
         auto parsed = parse_store_record(R"({"format": 1, "pack": )" + d + "}", "set2");
         if (!parsed) return parsed.error();
         return {};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = c.parse(deep);
    // Has to be an ASSERT: the lines below read error(), which means something only on a failed
    // result.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, PackError::Corrupt);
    EXPECT_NE(result.error().message.find("nested deeper than 32 levels"), std::string::npos)
        << result.error().message;
  }
  // Brackets inside strings are text, not nesting.
  EXPECT_TRUE(
      parse_catalog(R"({"format": 1, "packs": {}, "note": ")" + std::string(100, '[') + R"("})")
          .ok());
}

TEST(DeeplyNestedJsonTest, AValueInAMessageIsShownShortAndObjectsOnlyByTheirKind) {
  // A pack's entry is an array where an object belongs. The message has to name the kind, "an
  // array", rather than print the contents.
  auto parsed = parse_catalog(R"({"format": 1, "packs": {"set2": [[[1, 2, 3]]]}})");
  ASSERT_FALSE(parsed.ok());
  EXPECT_NE(parsed.error().message.find("saw an array"), std::string::npos)
      << parsed.error().message;
  // A text of 100,000 characters stands where the packs should be. The message has to stay under
  // 200 characters in all, so the value can be quoted in part at most.
  auto long_text = parse_catalog(R"({"format": 1, "packs": ")" + std::string(100'000, 'x') + "\"}");
  ASSERT_FALSE(long_text.ok());
  EXPECT_LT(long_text.error().message.size(), 200u);
}

// Runs the delivery on a local folder as its source. The outside folder stands for everything the
// store has no business with: its one file, victim, shows by its presence and its text whether
// something was written or removed through a link.
class HostileFolderTest : public DeliveryFixture {
 protected:
  fs::path source = temp.path() / "source";
  fs::path outside = temp.path() / "outside";
  // The 5000 is repeated in the expect_sample_pack calls below; change them together.
  std::string set2 = sample_pack("set2", 5000).zip();

  // Leaves the delivery unopened, so that a test can first arrange the store or the source and
  // then open it on what it has prepared.
  void SetUp() override {
    publish({{"set2", "set2.zip", set2}});
    fs::create_directories(outside);
    write_file(outside / "victim", "kept");
  }

  void publish(const std::vector<CatalogItem>& items) {
    write_file(source / "catalog.json", catalog_json(items));
    for (const auto& item : items) write_file(source / item.file, item.archive);
  }
};

// A tampered record's digest that is not 64 hex digits (here one cut in the middle of a
// two-byte character) reads as unknown, and the record still writes out and reads back.
TEST(StoreRecordTest, ADigestThatIsNotOneReadsAsUnknownAndTheRecordStillWritesOut) {
  // The length is right, 58 + 1 + 2 + 3 = 64 bytes, so a check of the length alone would accept
  // it. The "0f0" is a literal of its own because a hex escape takes in all hex digits that follow
  // it, and \x9D would swallow them.
  const std::string digest = std::string(58, '>') + "1\xD0\x9D" + "0f0";
  // The other two fail one rule each: "9f86" is hex but too short, and the 64 letters G have the
  // length but are not hex digits.
  for (const std::string& sha : {digest, std::string("9f86"), std::string(64, 'G')}) {
    SCOPED_TRACE(sha);
    auto record = parse_store_record(
        R"({"format": 1, "pack": "set2", "sha256": ")" + sha + R"(", "files": {"a.mp4": 4}})",
        "set2");
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->sha256, "");
    auto again = parse_store_record(store_record_text(*record), "set2");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->files, record->files);
  }
}

TEST_F(HostileFolderTest, AStoreRecordNestedAMillionDeepIsDroppedAndThePackFetchedAgain) {
  open_delivery(source.string());
  expect_sample_pack(fetch("set2"), "set2", 5000);
  // Only the record is overwritten. The pack's files are still whole, so the record alone is what
  // makes the stored copy unusable.
  write_file(store / "set2" / PackStore::kRecordFile, R"({"pack": )" + nested(1'000'000) + "}");

  open_delivery(source.string());  // a later launch reads the record on the main thread
  auto request = delivery->retrieve("set2");
  EXPECT_FALSE(request->done());
  // Checked before settle, so the record has been judged without a single poll, and the request is
  // already waiting for a new fetch.
  EXPECT_TRUE(logged("set2 in the store is not whole (store record: at byte")) << all_lines();
  ASSERT_TRUE(settle(request));
  expect_sample_pack(request, "set2", 5000);
}

// [SECTION] Links and odd files in the store ---------------------------------------------------

TEST_F(HostileFolderTest, WorkFoldersThatAreLinksAreReplacedAndNothingIsTouchedThroughThem) {
  for (const char* folder : {".staging", ".partial"}) {
    SCOPED_TRACE(folder);
    // The second round needs an empty store. With set2 left from the first, the pack would be
    // given from the store and the work folders would not be used.
    fs::remove_all(store);
    fs::create_directories(store);
    fs::create_directory_symlink(outside, store / folder);
    open_delivery(source.string());
    expect_sample_pack(fetch("set2"), "set2", 5000);
    EXPECT_FALSE(fs::is_symlink(store / folder));
    EXPECT_TRUE(fs::is_directory(store / folder));
    EXPECT_EQ(files_below(outside), std::vector<std::string>{"victim"});
    EXPECT_EQ(read_file(outside / "victim"), "kept");
  }
}

TEST_F(HostileFolderTest, ADownloadThatIsALinkOrAFolderIsRemovedAndStartedAgain) {
  // The file's name depends on the pack and the archive's digest, so the test can plant something
  // exactly where the download is going to be written.
  const fs::path partial = PackStore(store).partial_file("set2", sha256_of(set2));
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a folder");
    fs::remove_all(store);
    fs::create_directories(partial.parent_path());
    if (link) {
      // Followed as a link, this would pass for a download with 4 bytes already there ("kept"),
      // and going on with it would append to the victim.
      fs::create_symlink(outside / "victim", partial);
    } else {
      // The folder is not empty on purpose: a plain fs::remove fails on such a folder, so clearing
      // it takes a recursive removal.
      fs::create_directories(partial / "inside");
    }
    open_delivery(source.string());
    expect_sample_pack(fetch("set2"), "set2", 5000);
    EXPECT_EQ(read_file(outside / "victim"), "kept");
    // symlink_status looks at the entry itself. fs::exists(partial) would follow a link, and one
    // left dangling would count as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(partial)));
  }
}

TEST_F(HostileFolderTest, APackFolderThatIsALinkIsNotReadAndIsReplacedByTheStoresOwn) {
  // A whole copy of the pack, outside the store, linked in as its folder.
  open_delivery(source.string());
  expect_sample_pack(fetch("set2"), "set2", 5000);
  // Ends the first delivery before its stored pack is moved away, so the next one finds the link
  // as a later launch would.
  delivery.reset();
  fs::rename(store / "set2", outside / "set2");
  fs::create_directory_symlink(outside / "set2", store / "set2");
  // Taken after the move, so the comparison at the end shows both a file removed from the linked
  // copy and one added to it.
  const auto outside_files = files_below(outside);

  open_delivery(source.string());
  auto request = delivery->retrieve("set2");
  EXPECT_FALSE(request->done()) << "the linked copy is not given";
  ASSERT_TRUE(settle(request));
  expect_sample_pack(request, "set2", 5000);
  EXPECT_FALSE(fs::is_symlink(store / "set2"));
  EXPECT_EQ(files_below(outside), outside_files);
}

TEST_F(HostileFolderTest, AStoredPackWhoseKindFolderIsALinkIsNotReadAndIsFetchedAgain) {
  open_delivery(source.string());
  expect_sample_pack(fetch("set2"), "set2", 5000);
  delivery.reset();
  // The record stays in the store, and through the link each video still has its recorded size.
  // Comparing sizes would find nothing wrong; only a look at the folders on the way shows it.
  fs::rename(store / "set2" / "video", outside / "video");
  fs::create_directory_symlink(outside / "video", store / "set2" / "video");

  open_delivery(source.string());
  auto request = delivery->retrieve("set2");
  EXPECT_FALSE(request->done()) << "files outside the store are not given";
  EXPECT_TRUE(logged("is reached through a link")) << all_lines();
  ASSERT_TRUE(settle(request));
  expect_sample_pack(request, "set2", 5000);
  EXPECT_TRUE(fs::exists(outside / "video" / "Level2Part1_walk0.mp4")) << "nothing removed there";
}

// [SECTION] Odd files in a source --------------------------------------------------------------

TEST_F(HostileFolderTest, AFifoOrAFolderWhereAFileShouldBeIsNotFoundWithoutWaiting) {
  const struct {
    std::string what;
    std::string file;
    bool fifo;
  } cases[] = {
      {"the catalog is a FIFO", "catalog.json", true},
      {"the archive is a FIFO", "set2.zip", true},
      {"the archive is a folder", "set2.zip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    publish({{"set2", "set2.zip", set2}});
    fs::remove(source / c.file);
    if (c.fifo) {
      // Opening a FIFO for reading blocks until a writer opens it, and none ever does here. A
      // delivery that opened it like a plain file would hang.
      ASSERT_EQ(::mkfifo((source / c.file).c_str(), 0644), 0);
    } else {
      fs::create_directories(source / c.file);
    }
    open_delivery(source.string());
    auto failed = fetch("set2");
    EXPECT_EQ(failed->error(), PackError::NotFound) << all_lines();
    EXPECT_TRUE(logged(c.file + ": not a regular file")) << all_lines();
    // Has to go before the next round's publish, which writes to the same paths: opening a FIFO
    // for writing blocks as well while it has no reader.
    fs::remove_all(source / c.file);
  }
}

TEST_F(HostileFolderTest, AFifoAsAStoredPacksRecordIsNotWaitedOn) {
  open_delivery(source.string());
  expect_sample_pack(fetch("set2"), "set2", 5000);
  // mkfifo fails when the path already exists, so the real record is removed first.
  fs::remove(store / "set2" / PackStore::kRecordFile);
  ASSERT_EQ(::mkfifo((store / "set2" / PackStore::kRecordFile).c_str(), 0644), 0);

  open_delivery(source.string());
  auto request = delivery->retrieve("set2");  // on the main thread: must not block
  EXPECT_TRUE(logged("its store record cannot be read: not a regular file")) << all_lines();
  ASSERT_TRUE(settle(request));
  expect_sample_pack(request, "set2", 5000);
}

// [SECTION] Unpacked sizes ---------------------------------------------------------------------

TEST_F(HostileFolderTest, AnArchiveThatInflatesBeyondItsUnpackedSizeIsCorruptAndNothingIsKept) {
  // 8 MB of zeros deflate to a few kilobytes.
  const std::string bomb = sample_pack("set2")
                               .video("Level2Part2_walk0", 30, 180, std::string(8u << 20, '\0'))
                               .zip(/*deflate=*/true);
  // Keeps the first case meaningful: below 100,000 bytes, 32 times the archive's size is under
  // 3,200,000, well short of the 8,388,608 zeros inside, so that limit is sure to be passed.
  ASSERT_LT(bomb.size(), 100'000u);
  const struct {
    std::string what;
    std::optional<std::uint64_t> unpacked_size;
    std::string message;
  } cases[] = {
      {"an older catalog: a multiple of the archive's size", std::nullopt,
       "the archive unpacks to more than " + std::to_string(bomb.size() * 32) + " bytes"},
      {"a catalog that gives less", 1'000'000, "the archive unpacks to more than 1000000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The two empty values stand where other tests give a digest and a size of their own; only the
    // unpacked size varies here.
    publish({{"set2", "set2.zip", bomb, std::nullopt, std::nullopt, c.unpacked_size}});
    open_delivery(source.string());
    auto failed = fetch("set2");
    EXPECT_EQ(failed->error(), PackError::Corrupt) << all_lines();
    EXPECT_TRUE(logged(c.message)) << all_lines();
    EXPECT_EQ(stored(), std::vector<std::string>{});
    EXPECT_EQ(in_work_folder(".staging"), std::vector<std::string>{});
    EXPECT_EQ(in_work_folder(".partial"), std::vector<std::string>{});
  }

  // The same archive with its true size in the catalog is a pack like any other.
  publish({{"set2", "set2.zip", bomb, std::nullopt, std::nullopt, std::uint64_t{9u << 20}}});
  // The 9u << 20 above is 9,437,184 bytes, which leaves room for the 8,388,608 zeros and the
  // pack's other files. The earlier refusals therefore came from the limit, not from the archive's
  // contents.
  open_delivery(source.string());
  EXPECT_EQ(fetch("set2")->error(), PackError::None) << all_lines();
}

}  // namespace
}  // namespace engine::test_packs
