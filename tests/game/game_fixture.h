#pragma once

// An engine on the headless platform and the fixed 1/60 s clock for game component tests:
// preference writes journalled in order, log lines kept, and the game's class-wide state
// reset before and after every test.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "backends/headless/observed_preferences.h"
#include "engine/engine.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"

namespace game::testing {

class GameTest : public ::testing::Test {
 protected:
  using Value = engine::MemoryPreferences::Value;

  // Declared before the engine, which writes to them while it runs and as it ends.
  std::vector<std::string> lines;
  std::vector<std::string> writes;  // "key=value" for every preference write, in order
  engine::headless::HeadlessHandles headless;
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

  // --- The stored preferences, bypassing the journal ------------------------------------
  engine::MemoryPreferences& stored() { return *headless.preferences; }
  void store(const std::map<std::string, Value>& values) {
    for (const auto& [key, value] : values) {
      std::visit(
          [&, k = std::string_view(key)](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int32_t>) stored().set_int(k, v);
            if constexpr (std::is_same_v<T, float>) stored().set_float(k, v);
            if constexpr (std::is_same_v<T, std::string>) stored().set_string(k, v);
          },
          value);
    }
  }
  void clear_store() {
    auto values = stored().values();
    for (const auto& entry : values) stored().remove(entry.first);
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
    auto p = engine::headless::make_headless_platform({}, &headless);
    p.preferences = std::make_unique<engine::headless::ObservedPreferences>(
        std::move(p.preferences), [this](std::string_view key, std::optional<std::string> value) {
          writes.push_back(std::string(key) + "=" + value.value_or("<removed>"));
        });
    return p;
  }
};

}  // namespace game::testing
