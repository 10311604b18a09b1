// The real "Game" scene on the headless platform with the desktop pack delivery as its pack
// seam: the game's level packs built as zip archives, published in a folder or on an HTTP
// server, fetched by the background downloader, checked, kept in the pack store and played
// from there. Each frame begins once the delivery's worker has finished what it was given,
// so a real transfer takes no simulated time (as in the simulator); the pacing of retries
// still runs on simulated time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "backends/desktop/packs/desktop_pack_delivery.h"
#include "backends/desktop/packs/pack_store.h"
#include "backends/packs/game_packs.h"
#include "backends/packs/pack_builder.h"
#include "backends/packs/test_http_server.h"
#include "engine/ui/image.h"
#include "game/flow/gamemanager.h"
#include "game/play_fixture.h"
#include "game/state/datamanager.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;
using engine::test_packs::CatalogItem;
using engine::test_packs::game_asset_data;
using engine::test_packs::game_pack;
using engine::test_packs::TempFolder;
using engine::test_packs::TestHttpServer;

enum class SourceKind { Folder, Http };

// Where the packs are published: a folder, or the in-test HTTP server serving the same files.
class PublishedPacks {
 public:
  PublishedPacks(SourceKind kind, fs::path folder) : folder_(std::move(folder)) {
    if (kind == SourceKind::Http) server_ = std::make_unique<TestHttpServer>();
    fs::create_directories(folder_);
  }

  std::string location() const { return server_ ? server_->url() : folder_.string(); }

  void put(const std::string& file, const std::string& bytes) {
    if (server_) {
      server_->serve("/" + file, bytes);
    } else {
      engine::test_packs::write_file(folder_ / file, bytes);
    }
  }
  void remove(const std::string& file) {
    if (server_) {
      server_->route("/" + file, {"gone", TestHttpServer::Behaviour::Status, 404});
    } else {
      fs::remove(folder_ / file);
    }
  }

 private:
  fs::path folder_;
  std::unique_ptr<TestHttpServer> server_;
};

std::string pack(int level) {
  return "set" + std::to_string(level);
}

class GameWithDesktopPacks : public PlayTest, public ::testing::WithParamInterface<SourceKind> {
 protected:
  TempFolder temp;
  fs::path store = temp.path() / "store";
  PublishedPacks source{GetParam(), temp.path() / "source"};
  engine::desktop::DesktopPackDelivery* delivery = nullptr;  // owned by the engine
  std::vector<std::string> delivery_lines;

  void SetUp() override {
    PlayTest::SetUp();
    pack_delivery = [this]() -> std::unique_ptr<engine::PackDelivery> {
      engine::desktop::DesktopPackOptions options;
      options.store = store;
      options.log = [this](std::string_view line) { delivery_lines.emplace_back(line); };
      auto made =
          engine::desktop::make_desktop_pack_delivery(source.location(), std::move(options));
      if (!made) {
        ADD_FAILURE() << made.error().message;
        return nullptr;
      }
      delivery = made->get();
      return std::move(*made);
    };
  }

  // Publishes the archives of `levels` (as built, unless `archives` gives other bytes for a
  // pack) and a catalog giving each the size and digest of its built archive.
  // Each level's archive as "setN.zip" (or "setN" + `file_suffix`), or the bytes of
  // `archives` in its place.
  void publish(const std::vector<int>& levels, const std::map<int, std::string>& archives = {},
               const std::string& file_suffix = ".zip") {
    std::vector<CatalogItem> items;
    for (int level : levels) {
      items.push_back({pack(level), pack(level) + file_suffix, game_pack(level).zip()});
      auto other = archives.find(level);
      source.put(items.back().file, other != archives.end() ? other->second : items.back().archive);
    }
    source.put("catalog.json", engine::test_packs::catalog_json(items));
  }

  // Starts in the "Game" scene past the intro at part 1 of `level`, the packs of `fetched`
  // recorded as fetched in an earlier run.
  void start_at(int level, const std::vector<int>& fetched = {}) {
    launch_game(1080, 1920, [&](engine::PreferenceStore& p) {
      p.set_int("introplayed", 1);
      p.set_int("currentlevel", level);
      p.set_int("Highestlevel", level);
      for (int n : fetched) p.set_int(pack(n), 1);
    });
    ASSERT_NE(delivery, nullptr);
  }

  // One frame, begun once the worker is idle; false when it did not settle in time.
  bool frame() {
    const bool idle = delivery->wait_until_idle(std::chrono::seconds(30));
    if (!idle) ADD_FAILURE() << "the pack delivery's worker did not settle";
    engine->step();
    return idle;
  }
  bool run_until(const std::function<bool()>& done, double limit) {
    const double end = engine->time() + limit;
    while (!done()) {
      if (engine->time() > end || !frame()) return false;
    }
    return true;
  }
  void run_for(double seconds) {
    const double end = engine->time() + seconds - 1e-9;
    while (engine->time() < end && frame()) {
    }
  }

  fs::path stored_file(int level, const std::string& kind_file) const {
    return store / pack(level) / kind_file;
  }
  bool stored(int level) const { return fs::exists(store / pack(level)); }
  bool walk_playing(int level) const {
    auto* walk = player("walk0");
    return walk && walk->is_playing() && walk->clip &&
           walk->clip->name == "Level" + std::to_string(level) + "Part1_walk0";
  }
  bool delivery_logged(const std::string& text) const {
    return std::any_of(delivery_lines.begin(), delivery_lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  std::string delivery_log() const {
    std::string text;
    for (const auto& line : delivery_lines) text += line + "\n";
    return text;
  }

  // Part 1 of `level` plays its clips, pictures and audio from the pack store's files.
  void expect_level_playing_from_store(int level) {
    const std::string prefix = "Level" + std::to_string(level) + "Part1_";
    auto walk = player("walk0")->clip;
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(fs::path(walk->source), stored_file(level, "video/" + prefix + "walk0.mp4"));
    EXPECT_EQ(engine::test_packs::read_file(walk->source), game_asset_data(prefix + "walk0"));
    EXPECT_EQ(walk->frame_count, 180);  // the manifest's 6 s at 30 frames a second
    const std::string audio = "LevelAudio" + std::to_string(level);
    ASSERT_NE(part().audio->clip, nullptr);
    EXPECT_EQ(fs::path(part().audio->clip->source), stored_file(level, "audio/" + audio + ".ogg"));
    auto* picture = find("maincanvas/s1/right/picture")->get_component<engine::Image>();
    ASSERT_NE(picture->sprite(), nullptr);
    const std::string sprite = "Level" + std::to_string(level) + "Part1right";
    EXPECT_EQ(fs::path(picture->sprite()->source), stored_file(level, "sprite/" + sprite + ".png"));
  }
};

INSTANTIATE_TEST_SUITE_P(Sources, GameWithDesktopPacks,
                         ::testing::Values(SourceKind::Folder, SourceKind::Http),
                         [](const auto& test) {
                           return std::string(test.param == SourceKind::Folder ? "Folder" : "Http");
                         });

TEST_P(GameWithDesktopPacks, TheDownloaderStoresThePublishedPacksInLevelOrderEachBeforeItsKey) {
  publish({2, 3, 4});
  start_at(1);

  // Each key, in the frame it appears: the pack is whole in the store and in its slot.
  std::vector<std::string> keys;
  auto watch = [&] {
    for (int n = 2; n <= 5; ++n) {
      if (!prefs->has(pack(n)) || std::count(keys.begin(), keys.end(), pack(n))) continue;
      keys.push_back(pack(n));
      EXPECT_TRUE(fs::exists(store / pack(n) / engine::desktop::PackStore::kRecordFile)) << pack(n);
      const auto& slot = Datamanager::set[static_cast<std::size_t>(n)];
      EXPECT_FALSE(Datamanager::is_empty(slot)) << pack(n);
      if (!Datamanager::is_empty(slot)) {
        EXPECT_EQ(slot->name(), pack(n));
        auto walk = slot->load_video("Level" + std::to_string(n) + "Part2_walk0");
        EXPECT_TRUE(walk &&
                    fs::path(walk->source) ==
                        stored_file(n, "video/Level" + std::to_string(n) + "Part2_walk0.mp4"))
            << pack(n);
      }
    }
    return prefs->has(pack(4));
  };
  ASSERT_TRUE(run_until(watch, 60)) << delivery_log();
  EXPECT_EQ(keys, (std::vector<std::string>{"set2", "set3", "set4"}));
  EXPECT_EQ(delivery->attempts(), 3);

  // "set5" is not published: the downloader stays on it, asking again after each failure,
  // and the delivery paces the attempts rather than fetching once a frame.
  run_for(20);
  EXPECT_FALSE(prefs->has(pack(5)));
  EXPECT_FALSE(stored(5));
  EXPECT_TRUE(Datamanager::is_empty(Datamanager::set[5]));
  EXPECT_EQ(gm().AutoDownloadLevelNo, 5);
  EXPECT_TRUE(delivery_logged("packs: set5 not fetched: NotFound")) << delivery_log();
  EXPECT_GE(delivery->attempts() - 3, 3);
  EXPECT_LE(delivery->attempts() - 3, 7);  // 0.5, 1, 2, 4, 8 s between them
}

TEST_P(GameWithDesktopPacks, ALevelTwoStartWaitsForItsPackAndPlaysItFromTheStore) {
  publish({2, 3});
  start_at(2);
  EXPECT_EQ(level_starts(), 0);

  ASSERT_TRUE(run_until([&] { return walk_playing(2); }, 30)) << delivery_log();
  EXPECT_EQ(level_starts(), 1);
  EXPECT_TRUE(prefs->has(pack(2)));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Startlevel level 2 part 1"), lines.end());
  expect_level_playing_from_store(2);
  ASSERT_TRUE(run_until([&] { return picture_moving("walk0"); }, 1));
  EXPECT_FALSE(active("maincanvas/downlodingpopup"));
}

TEST_P(GameWithDesktopPacks, APackFetchedInAnEarlierRunStartsItsLevelFromTheStoreAlone) {
  publish({2});
  start_at(1);
  ASSERT_TRUE(run_until([&] { return prefs->has(pack(2)); }, 30)) << delivery_log();

  // A later run on the same store, with the source gone: the level comes from the store.
  engine.reset();
  reset_process_state();
  source.remove("set2.zip");
  source.remove("catalog.json");
  delivery = nullptr;
  start_at(2, {2});
  ASSERT_TRUE(run_until([&] { return walk_playing(2); }, 10)) << delivery_log();
  expect_level_playing_from_store(2);
  EXPECT_EQ(delivery->attempts(), 0);
}

TEST_P(GameWithDesktopPacks, ACorruptPackIsNeverStoredNorKeyedAndTheFixedPackStartsTheLevel) {
  // Same size as the catalog says, one byte off: only the digest tells.
  std::string damaged = game_pack(2).zip();
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
  publish({2}, {{2, damaged}});
  start_at(2);

  run_for(10);
  EXPECT_FALSE(prefs->has(pack(2)));
  EXPECT_FALSE(stored(2));
  EXPECT_TRUE(engine::test_packs::files_below(store / ".partial").empty());
  EXPECT_TRUE(Datamanager::is_empty(Datamanager::set[2]));
  EXPECT_EQ(level_starts(), 0);
  EXPECT_TRUE(active("maincanvas/downlodingpopup"));
  EXPECT_TRUE(delivery_logged("packs: set2 not fetched: Corrupt")) << delivery_log();
  const int failed = delivery->attempts();
  EXPECT_GE(failed, 2);  // asked again after the failure

  // The publisher's fix is a new catalog entry: the archive found corrupt under the old one
  // is not downloaded again while the catalog still gives it.
  publish({2}, {}, "-fixed.zip");
  ASSERT_TRUE(run_until([&] { return walk_playing(2); }, 40)) << delivery_log();
  EXPECT_TRUE(prefs->has(pack(2)));
  EXPECT_EQ(delivery->attempts(), failed + 1);
  EXPECT_EQ(level_starts(), 1);
  expect_level_playing_from_store(2);
}

}  // namespace
}  // namespace game::testing
