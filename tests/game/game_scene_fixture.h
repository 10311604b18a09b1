#pragma once

// The real boot and "Game" scenes with synthetic content on the headless backend, for
// tests of the game's start-up and flow. `launch` starts a process; the preference store
// is the test's, so a test can seed it first.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "engine/engine.h"
#include "game/content/synthetic_content.h"
#include "game/flow/gamemanager.h"
#include "game/game.h"
#include "game/playback/partctrl.h"

namespace game::testing {

class GameSceneTest : public ::testing::Test {
 public:
  std::vector<std::string> lines;
  engine::MemoryPreferences* prefs = nullptr;  // owned by the engine
  engine::common::SyntheticPackDelivery* packs = nullptr;
  std::unique_ptr<engine::Engine> engine;
  engine::headless::HeadlessHandles handles;
  // The content the device sees; a test may swap in damaged content before launching.
  engine::common::PackCatalog catalog = synthetic_pack;
  std::function<std::optional<engine::VideoClip>(std::string_view)> files = synthetic_file;
  // When set, the pack seam is this delivery instead of the headless one (`packs` is then
  // null): a test of the game against another backend's delivery.
  std::function<std::unique_ptr<engine::PackDelivery>()> pack_delivery;
  // When set, the video seam is this backend (a decoding one, playing real files from
  // `media_folder`).
  std::function<std::unique_ptr<engine::VideoBackend>()> video_backend;
  std::string media_folder = "/media";

  void SetUp() override { reset_process_state(); }
  void TearDown() override {
    engine.reset();
    reset_process_state();
  }

  // Builds the engine; `seed` runs against the fresh store before anything starts.
  void make_engine(int width = 1080, int height = 1920,
                   const std::function<void(engine::PreferenceStore&)>& seed = {}) {
    engine::headless::HeadlessOptions options;
    options.screen_width = width;
    options.screen_height = height;
    options.media_folder = media_folder;
    options.video_files = [files = files, folder = media_folder + "/"](std::string_view url) {
      return url.starts_with(folder) ? files(url.substr(folder.size())) : std::nullopt;
    };
    options.pack_catalog = catalog;
    auto platform = engine::headless::make_headless_platform(options, &handles);
    if (pack_delivery) {
      platform.packs = pack_delivery();
      handles.packs = nullptr;
    }
    if (video_backend) platform.video = video_backend();
    prefs = handles.preferences;
    packs = handles.packs;
    if (seed) seed(*prefs);
    engine = std::make_unique<engine::Engine>(std::move(platform));
    engine->logger().add_listener([this](std::string_view l) { lines.emplace_back(l); });
    register_scenes(*engine, synthetic_scene_media());
  }

  // Starts straight in the "Game" scene and runs its first frame (the start-up).
  void launch_game(int width = 1080, int height = 1920,
                   const std::function<void(engine::PreferenceStore&)>& seed = {}) {
    make_engine(width, height, seed);
    engine->scenes().load_scene(kGameScene);
    engine->step();
  }

  void run_for(double seconds) {
    double end = engine->time() + seconds - 1e-9;
    while (engine->time() < end) engine->step();
  }

  engine::GameObject* find(std::string_view path) const { return engine->find(path); }
  bool active(std::string_view path) const {
    auto* o = find(path);
    return o && o->active_in_hierarchy();
  }
  gamemanager& gm() const { return *find("gamemanager")->get_component<gamemanager>(); }
  partctrl& part() const { return *gm().part; }
  int level_starts() const { return part().start_count(); }
};

}  // namespace game::testing
