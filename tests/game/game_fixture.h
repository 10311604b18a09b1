#pragma once

// An engine on the fixed 1/60 s clock for game component tests: a preference store that
// journals its writes, an application seam that remembers the frame pacing, a screen, and
// the game's class-wide state reset before and after every test.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/application.h"
#include "engine/platform/device.h"
#include "engine/platform/preferences.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"

namespace game::testing {

// Typed values by key; every write is journalled as "key=value" in order.
class JournalPreferences final : public engine::PreferenceStore {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;
  std::map<std::string, Value, std::less<>> values;
  std::vector<std::string> writes;

  std::optional<std::int32_t> get_int(std::string_view key) const override {
    return get<std::int32_t>(key);
  }
  std::optional<float> get_float(std::string_view key) const override { return get<float>(key); }
  std::optional<std::string> get_string(std::string_view key) const override {
    return get<std::string>(key);
  }
  bool has(std::string_view key) const override { return values.find(key) != values.end(); }

  void set_int(std::string_view key, std::int32_t value) override {
    put(key, value, std::to_string(value));
  }
  void set_float(std::string_view key, float value) override {
    put(key, value, std::to_string(value));
  }
  void set_string(std::string_view key, std::string_view value) override {
    put(key, std::string(value), std::string(value));
  }
  void remove(std::string_view key) override {
    if (auto it = values.find(key); it != values.end()) values.erase(it);
  }

 private:
  template <typename T>
  std::optional<T> get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end() || !std::holds_alternative<T>(it->second)) return std::nullopt;
    return std::get<T>(it->second);
  }
  void put(std::string_view key, Value value, std::string shown) {
    values.insert_or_assign(std::string(key), std::move(value));
    writes.push_back(std::string(key) + "=" + shown);
  }
};

class PacingApplication final : public engine::Application {
 public:
  int fps = 60;
  bool vsync_on = true;
  int target_frame_rate() const override { return fps; }
  void set_target_frame_rate(int value) override { fps = value; }
  bool vsync() const override { return vsync_on; }
  void set_vsync(bool on) override { vsync_on = on; }
  bool has_focus() const override { return true; }
  void open_url(std::string_view) override {}
  std::string media_folder() const override { return {}; }
};

class PhoneScreen final : public engine::Device {
 public:
  int screen_width() const override { return 1080; }
  int screen_height() const override { return 1920; }
  int sleep_timeout() const override { return engine::kSleepSystemSetting; }
  void set_sleep_timeout(int) override {}
  void vibrate() override {}
};

class GameTest : public ::testing::Test {
 protected:
  // Declared before the engine, which owns them and may still log while it ends.
  std::vector<std::string> lines;
  JournalPreferences* prefs = nullptr;
  PacingApplication* application = nullptr;
  engine::Engine engine{platform()};

  GameTest() {
    reset_game_state();
    engine.logger().add_listener([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~GameTest() override { reset_game_state(); }

  static void reset_game_state() {
    Datamanager::reset();
    SoundManager::reset_instance();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step();
  }
  // Steps until at least `s` more simulated seconds have passed.
  void run_for(double s) {
    double end = engine.time() + s - 1e-9;
    while (engine.time() < end) engine.step();
  }

 private:
  engine::Platform platform() {
    engine::Platform p;
    auto store = std::make_unique<JournalPreferences>();
    prefs = store.get();
    p.preferences = std::move(store);
    auto app = std::make_unique<PacingApplication>();
    application = app.get();
    p.application = std::move(app);
    p.device = std::make_unique<PhoneScreen>();
    return p;
  }
};

}  // namespace game::testing
