// A stored pack republished with another digest: the stored one is given at once, the new
// archive fetched and verified in the background and put in place only once nothing taken
// from the old version is alive, over a folder and over HTTP; offline or with a broken
// update the old one plays; a run stopped at any step of an update leaves one whole pack;
// staging is emptied when the store is opened.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/desktop/packs/pack_store.h"
#include "backends/packs/delivery_fixture.h"
#include "backends/packs/pack_builder.h"
#include "backends/packs/test_http_server.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;

// Two versions of set2, told apart by their walk clip's bytes.
constexpr std::size_t kOld = 100;
constexpr std::size_t kNew = 300;

std::string walk_of(const std::shared_ptr<LevelPack>& pack) {
  auto clip = pack->load_video("Level2Part1_walk0");
  return clip ? read_file(clip->source) : std::string("no clip");
}
std::string walk_text(std::size_t padding) {
  return "walk clip of set2" + std::string(padding, '#');
}

class PackUpdatesTest : public DeliveryFixture {
 protected:
  fs::path source = temp.path() / "source";
  std::string v1 = sample_pack("set2", kOld).zip();
  std::string v2 = sample_pack("set2", kNew).zip();

  void publish(const std::string& file, const std::string& archive) {
    write_file(source / "catalog.json", catalog_json({{"set2", file, archive}}));
    write_file(source / file, archive);
  }

  // set2 as first published, stored; then republished; then a launch that finds it.
  void store_old_then_republish() {
    publish("set2-a.zip", v1);
    open_delivery(source.string());
    ASSERT_EQ(fetch("set2")->error(), PackError::None) << all_lines();
    publish("set2-b.zip", v2);
    relaunch();
  }
  void relaunch() {
    delivery.reset();
    open_delivery(source.string());
  }
  // A retrieval that must be done at once, as a stored pack is.
  std::shared_ptr<LevelPack> given_at_once() {
    auto request = delivery->retrieve("set2");
    EXPECT_TRUE(request->done());
    EXPECT_EQ(request->error(), PackError::None) << all_lines();
    return request->pack();
  }
  // Past the quiet time the update waits for, with the work done.
  void let_the_update_come() {
    advance_to(now + update_quiet_time + 1);
    drain();
  }
};

TEST_F(PackUpdatesTest, TheOldPackPlaysUntilNothingUsesItThenTheNewOneIsGiven) {
  store_old_then_republish();
  auto playing = given_at_once();
  ASSERT_NE(playing, nullptr);
  EXPECT_EQ(walk_of(playing), walk_text(kOld));
  auto clip = playing->load_video("Level2Part1_walk0");

  let_the_update_come();
  EXPECT_TRUE(logged("set2: a new version")) << all_lines();
  EXPECT_EQ(in_work_folder(".updates").empty(), false);
  // Asked again while a part plays from it: the same version, its files untouched.
  EXPECT_EQ(walk_of(given_at_once()), walk_text(kOld));
  EXPECT_EQ(read_file(clip->source), walk_text(kOld));

  // Unloaded, but one clip still held: still the old version.
  playing->unload();
  playing.reset();
  EXPECT_EQ(walk_of(given_at_once()), walk_text(kOld));
  EXPECT_EQ(read_file(clip->source), walk_text(kOld));
  EXPECT_TRUE(updated.empty());

  clip.reset();
  auto fresh = given_at_once();
  EXPECT_EQ(walk_of(fresh), walk_text(kNew));
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0], "set2 " + sha256_of(v1).substr(0, 16) + " " + sha256_of(v2).substr(0, 16));
  EXPECT_TRUE(logged("packs: set2 updated (")) << all_lines();
  EXPECT_TRUE(in_work_folder(".updates").empty());

  // The next launch finds the new version stored and asks for nothing more.
  fresh.reset();
  relaunch();
  EXPECT_EQ(walk_of(given_at_once()), walk_text(kNew));
  let_the_update_come();
  EXPECT_EQ(updated.size(), 1u);
  EXPECT_TRUE(in_work_folder(".updates").empty());
}

TEST_F(PackUpdatesTest, AnUpdateThatCannotBeFetchedLeavesTheOldPackPlaying) {
  const struct {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"its archive is gone", [&] { fs::remove(source / "set2-b.zip"); }},
      {"its archive is not the catalog's", [&] { write_file(source / "set2-b.zip", v1); }},
      {"the source is gone", [&] { fs::remove_all(source); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store);
    fs::remove_all(source);
    lines.clear();
    store_old_then_republish();
    c.spoil();
    let_the_update_come();
    EXPECT_EQ(walk_of(given_at_once()), walk_text(kOld));
    EXPECT_TRUE(in_work_folder(".updates").empty());
    EXPECT_TRUE(updated.empty());
    delivery.reset();
  }
}

// Each step an update goes through, stopped there (as a kill would), then a new launch: one
// whole version is given, the old or the new, and staging is empty.
TEST_F(PackUpdatesTest, ARunStoppedAtAnyStepOfAnUpdateLeavesOneWholePack) {
  store_old_then_republish();
  let_the_update_come();
  ASSERT_FALSE(in_work_folder(".updates").empty()) << all_lines();
  delivery.reset();
  const fs::path waiting = temp.path() / "waiting";  // the store with the update waiting
  fs::copy(store, waiting, fs::copy_options::recursive);

  const struct {
    const char* step;
    std::function<void(const fs::path& store)> stop_there;
    std::size_t given;
  } steps[] = {
      {"an update half unpacked in staging",
       [](const fs::path& s) {
         fs::remove_all(s / ".updates" / "set2");
         fs::create_directories(s / ".staging" / "set2-Xa12bc");
         write_file(s / ".staging" / "set2-Xa12bc" / "manifest.json", "{");
       },
       kOld},
      {"the update waiting", [](const fs::path&) {}, kNew},
      {"the old version moved aside",
       [](const fs::path& s) {
         fs::create_directories(s / ".staging" / "set2-old-Xa12bc");
         fs::rename(s / "set2", s / ".staging" / "set2-old-Xa12bc" / "x");
       },
       kNew},
      {"the update in place, the old one still in staging",
       [](const fs::path& s) {
         fs::create_directories(s / ".staging" / "set2-old-Xa12bc");
         fs::rename(s / "set2", s / ".staging" / "set2-old-Xa12bc" / "x");
         fs::rename(s / ".updates" / "set2", s / "set2");
       },
       kNew},
      {"an update without its record",
       [](const fs::path& s) { fs::remove(s / ".updates" / "set2" / "store.json"); }, kOld},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    fs::remove_all(store);
    fs::copy(waiting, store, fs::copy_options::recursive);
    step.stop_there(store);
    lines.clear();
    open_delivery(source.string());
    EXPECT_TRUE(in_work_folder(".staging").empty());
    auto pack = given_at_once();
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(walk_of(pack), walk_text(step.given));
    EXPECT_NE(pack->load_audio("LevelAudio2"), nullptr);
    pack.reset();
    delivery.reset();
  }
}

TEST_F(PackUpdatesTest, StagingIsEmptiedBeforeTheStoreIsRead) {
  publish("set2-a.zip", v1);
  open_delivery(source.string());
  ASSERT_EQ(fetch("set2")->error(), PackError::None);
  delivery.reset();
  fs::create_directories(store / ".staging" / "set18-Qw3rty" / "video");
  write_file(store / ".staging" / "set18-Qw3rty" / "video" / "Level18Part1_walk0.mp4", "half");

  open_delivery(source.string());
  EXPECT_TRUE(in_work_folder(".staging").empty());
  EXPECT_EQ(walk_of(given_at_once()), walk_text(kOld));
}

// Over HTTP in one run: the catalog read again when the next check is due sees the new
// entry, and the next retrieval with nothing playing gives the new pack.
class HttpPackUpdatesTest : public DeliveryFixture {
 protected:
  TestHttpServer server;
  void TearDown() override { delivery.reset(); }
  void publish(const std::string& file, const std::string& archive) {
    server.serve("/catalog.json", catalog_json({{"set2", file, archive}}));
    server.serve("/" + file, archive);
  }
};

TEST_F(HttpPackUpdatesTest, ARepublishedPackReachesAPlayerWithinOneCatalogReRead) {
  update_check_interval = 60;
  const std::string v1 = sample_pack("set2", kOld).zip();
  const std::string v2 = sample_pack("set2", kNew).zip();
  publish("set2-a.zip", v1);
  open_delivery(server.url());
  auto first = fetch("set2");
  ASSERT_EQ(first->error(), PackError::None) << all_lines();
  EXPECT_EQ(walk_of(first->pack()), walk_text(kOld));

  // Checked again before anything changed: the catalog costs a 304, nothing is fetched.
  advance_to(61);
  drain();
  EXPECT_EQ(server.hits("/set2-a.zip"), 1);

  publish("set2-b.zip", v2);
  first.reset();
  advance_to(122);
  drain();
  EXPECT_EQ(server.hits("/set2-b.zip"), 1) << all_lines();
  auto request = delivery->retrieve("set2");
  ASSERT_TRUE(request->done());
  EXPECT_EQ(walk_of(request->pack()), walk_text(kNew));
  EXPECT_EQ(updated.size(), 1u);
}

// A missing pack asked for while an update downloads: the update is paused, the missing
// pack fetched, and the update goes on later from where it stopped.
TEST_F(HttpPackUpdatesTest, AMissingPackDoesNotWaitForAnUpdate) {
  update_check_interval = 60;
  const std::string v1 = sample_pack("set2", kOld).zip();
  const std::string v2 = sample_pack("set2", 200'000).zip();
  const std::string set3 = sample_pack("set3").zip();
  auto publish_both = [&](const std::string& set2_file, const std::string& set2) {
    server.serve("/catalog.json",
                 catalog_json({{"set2", set2_file, set2}, {"set3", "set3.zip", set3}}));
    server.serve("/set3.zip", set3);
  };
  publish_both("set2-a.zip", v1);
  server.serve("/set2-a.zip", v1);
  TransferLimits limits;
  limits.stall_seconds = 600;  // the stalled update ends by the pause, not by its own limit
  open_delivery(server.url(), limits);
  ASSERT_EQ(fetch("set2")->error(), PackError::None) << all_lines();

  publish_both("set2-b.zip", v2);
  server.route("/set2-b.zip", {v2, TestHttpServer::Behaviour::StallAfter, 200, 100'000});
  advance_to(61);  // the check is due; it finds set2 outdated, and the update starts
  delivery->wait_until_idle(std::chrono::seconds(30));
  delivery->poll(now);
  // Until the bytes sent before the stall are in the download file.
  auto downloaded = [&] {
    std::uintmax_t bytes = 0;
    std::error_code ec;
    for (const auto& file : std::filesystem::directory_iterator(store / ".partial", ec))
      bytes += std::filesystem::file_size(file.path(), ec);
    return bytes;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (downloaded() < 100'000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(downloaded(), 100'000u);

  auto missing = fetch("set3");
  EXPECT_EQ(missing->error(), PackError::None) << all_lines();
  EXPECT_TRUE(logged("set2: its update is paused for a missing pack")) << all_lines();

  server.serve("/set2-b.zip", v2);
  advance_to(now + update_quiet_time + 1);
  drain();
  bool resumed = false;
  for (const auto& seen : server.seen())
    if (seen.path == "/set2-b.zip" && !seen.range.empty()) resumed = true;
  EXPECT_TRUE(resumed) << "the update started over";
  auto request = delivery->retrieve("set2");
  ASSERT_TRUE(request->done());
  EXPECT_EQ(walk_of(request->pack()), walk_text(200'000));
}

TEST_F(HttpPackUpdatesTest, OfflineTheStoredPackPlays) {
  update_check_interval = 60;
  publish("set2-a.zip", sample_pack("set2", kOld).zip());
  open_delivery(server.url());
  ASSERT_EQ(fetch("set2")->error(), PackError::None);
  server.route("/catalog.json", {"", TestHttpServer::Behaviour::Status, 503});
  advance_to(61);
  drain();
  EXPECT_TRUE(logged("the catalog not read for updates")) << all_lines();
  auto request = delivery->retrieve("set2");
  ASSERT_TRUE(request->done());
  EXPECT_EQ(walk_of(request->pack()), walk_text(kOld));
}

}  // namespace
}  // namespace engine::test_packs
