// The desktop pack delivery from a folder: the same store, checks and errors as over HTTP,
// a download left by an earlier run going on where it stopped, and a store that cannot be
// written reported as a storage error.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backends/desktop/packs/pack_store.h"
#include "backends/packs/delivery_fixture.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;

class FolderDeliveryTest : public DeliveryFixture {
 protected:
  fs::path source = temp.path() / "source";
  std::string set2 = sample_pack("set2", 5000).zip();

  void SetUp() override {
    publish({{"set2", "packs/set2.zip", set2}});
    open_delivery(source.string());
  }

  void publish(const std::vector<CatalogItem>& items) {
    write_file(source / "catalog.json", catalog_json(items));
    for (const auto& item : items) write_file(source / item.file, item.archive);
  }
};

TEST_F(FolderDeliveryTest, FetchesAPackFromTheFolderIntoTheStore) {
  auto request = delivery->retrieve("set2");
  EXPECT_FALSE(request->done());
  ASSERT_TRUE(settle(request));
  expect_sample_pack(request, "set2", 5000);
  EXPECT_EQ(in_work_folder(".partial"), std::vector<std::string>{});
  EXPECT_EQ(in_work_folder(".staging"), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(source / "packs/set2.zip")) << "the source is left as it was";

  auto again = delivery->retrieve("set2");
  EXPECT_TRUE(again->done());
  EXPECT_EQ(again->error(), PackError::None);
}

TEST_F(FolderDeliveryTest, EachFaultEndsInItsErrorWithNothingStoredAndARetrySucceeds) {
  const struct {
    std::string what;
    std::function<void()> set_up;
    PackError error;
    std::string message;
  } cases[] = {
      {"no archive", [&] { fs::remove(source / "packs/set2.zip"); }, PackError::NotFound,
       "packs/set2.zip: no such file"},
      {"no catalog", [&] { fs::remove(source / "catalog.json"); }, PackError::NotFound,
       "catalog.json: no such file"},
      {"a pack the catalog does not list",
       [&] {
         publish({{"set3", "set3.zip", set2}});
       },
       PackError::NotFound, "the catalog has no pack 'set2'"},
      {"a wrong digest",
       [&] {
         publish({{"set2", "packs/set2.zip", set2, std::string(64, 'b')}});
       },
       PackError::Corrupt, "the catalog says " + std::string(64, 'b')},
      {"another size than the catalog's",
       [&] {
         publish({{"set2", "packs/set2.zip", set2, std::nullopt, set2.size() - 1}});
       },
       PackError::Corrupt, "the file is " + std::to_string(set2.size()) + " bytes"},
      {"a parent-folder entry",
       [&] {
         publish({{"set2", "packs/set2.zip",
                   sample_pack("set2", 5000).extra({"../x.mp4", "x"}).zip()}});
       },
       PackError::Corrupt, "entry '../x.mp4': not a relative path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store / "set2");
    c.set_up();
    open_delivery(source.string());  // a new run, which reads the catalog afresh
    auto failed = fetch("set2");
    EXPECT_EQ(failed->error(), c.error) << all_lines();
    EXPECT_EQ(failed->pack(), nullptr);
    EXPECT_TRUE(logged(c.message)) << all_lines();
    EXPECT_EQ(stored(), std::vector<std::string>{});
    EXPECT_EQ(in_work_folder(".staging"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(temp.path() / "x.mp4"));

    // The fix comes with a new catalog entry: an archive refused under the old one (a
    // missing or a wrong one) is not asked for again while the catalog still gives it.
    publish({{"set2", "packs/set2-fixed.zip", set2}});
    after_pacing();
    expect_sample_pack(fetch("set2"), "set2", 5000);
  }
}

TEST_F(FolderDeliveryTest, ADownloadLeftByAnEarlierRunGoesOnWhereItStopped) {
  const fs::path partial = PackStore(store).partial_file("set2", sha256_of(set2));
  write_file(partial, set2.substr(0, 1000));
  expect_sample_pack(fetch("set2"), "set2", 5000);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].resumed_from, 1000u);
  EXPECT_FALSE(fs::exists(partial));
}

TEST_F(FolderDeliveryTest, ADownloadOfAnotherVersionOfThePackIsDropped) {
  const fs::path stale = PackStore(store).partial_file("set2", std::string(64, 'c'));
  write_file(stale, "an older archive");
  expect_sample_pack(fetch("set2"), "set2", 5000);
  EXPECT_EQ(reports.at(0).resumed_from, 0u);
  EXPECT_FALSE(fs::exists(stale));
}

// A file where the store goes (the data folder's `packs`): a storage error said once, why
// included, then asked again on the pacing schedule, silently; moved away, the pack comes.
TEST_F(FolderDeliveryTest, AFileWhereTheStoreGoesIsSaidOnceAndRetriedOnThePacingSchedule) {
  store = temp.path() / "not-a-folder";
  write_file(store, "a file where the store should be");
  open_delivery(source.string());
  for (double delay : {0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0}) {
    after_pacing();
    auto failed = fetch("set2");
    EXPECT_EQ(failed->error(), PackError::InsufficientStorage);
    EXPECT_NEAR(delivery->next_attempt_at(), now + delay, 1e-9);
    // Asked again at once (as the game may), it waits for the pacing.
    auto early = delivery->retrieve("set2");
    delivery->poll(now);
    EXPECT_FALSE(early->done());
  }
  ASSERT_EQ(lines.size(), 1u) << all_lines();
  EXPECT_NE(lines[0].find("packs: set2 not fetched: InsufficientStorage: the pack store " +
                          store.string() + " cannot be used: it is a file, not a folder"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(read_file(store), "a file where the store should be");

  fs::remove(store);
  after_pacing();
  expect_sample_pack(fetch("set2"), "set2", 5000);
}

// A store named relative to the working folder (`--data DIR` given so): its assets are
// still given by absolute paths, since a decoder may open them from elsewhere.
TEST_F(FolderDeliveryTest, AStoreNamedByARelativePathGivesAbsoluteAssetPaths) {
  const fs::path absolute_store = store;
  store = fs::relative(absolute_store, fs::current_path());
  ASSERT_TRUE(store.is_relative());
  open_delivery(source.string());
  for (const auto& request : {fetch("set2"), delivery->retrieve("set2")}) {
    ASSERT_EQ(request->error(), PackError::None) << all_lines();
    for (const auto& [given, file] :
         {std::pair{request->pack()->load_video("Level2Part1_walk0")->source,
                    absolute_store / "set2" / "video" / "Level2Part1_walk0.mp4"},
          std::pair{request->pack()->load_audio("LevelAudio2")->source,
                    absolute_store / "set2" / "audio" / "LevelAudio2.ogg"}}) {
      EXPECT_TRUE(fs::path(given).is_absolute()) << given;
      EXPECT_TRUE(fs::equivalent(given, file)) << given;
    }
  }
}

TEST(PackSourceTest, OnlyFoldersAndHttpUrlsAreSources) {
  for (const char* source : {"ftp://example.org/packs", "file:///tmp/packs", ""}) {
    auto made = make_desktop_pack_delivery(source, DesktopPackOptions{});
    ASSERT_FALSE(made.ok()) << source;
  }
}

}  // namespace
}  // namespace engine::test_packs
