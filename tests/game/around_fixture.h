#pragma once

// The real "Game" scene for the screens around the game (the level map, settings, share,
// promotion): a second launch seeded with a level, the highest level reached and passed
// levels; objects found by the tail of their path; taps through hit testing; restarts that
// keep the preference store.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "engine/ui/button.h"
#include "engine/ui/layout.h"
#include "game/content/levelselector.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"
#include "game_scene_fixture.h"

namespace game::testing {

class AroundTest : public GameSceneTest {
 protected:
  using Seed = std::function<void(engine::PreferenceStore&)>;

  // "1|" for levels 1 … passed, "0|" for the rest: the stored level-pass string.
  static std::string passed_string(int passed) {
    std::string text;
    for (int level = 1; level <= Datamanager::kLevels; ++level)
      text += level <= passed ? "1|" : "0|";
    return text;
  }

  // A launch past the intro at level `current`, with `highest` reached and levels 1 …
  // `passed` passed; `more` seeds anything else.
  void launch_at(int current, int highest, int passed = 0, const Seed& more = {}) {
    launch_game(1080, 1920, [=](engine::PreferenceStore& store) {
      store.set_int("introplayed", 1);
      store.set_int("currentlevel", current);
      store.set_int("Highestlevel", highest);
      store.set_string("LevelPassed", passed_string(passed));
      if (more) more(store);
    });
  }

  // A new process on the same preference store.
  void restart() {
    auto saved = prefs->values();
    engine.reset();
    reset_process_state();
    launch_game(1080, 1920, [saved](engine::PreferenceStore& store) {
      for (const auto& [key, value] : saved) {
        if (auto* i = std::get_if<std::int32_t>(&value)) store.set_int(key, *i);
        if (auto* f = std::get_if<float>(&value)) store.set_float(key, *f);
        if (auto* s = std::get_if<std::string>(&value)) store.set_string(key, *s);
      }
    });
  }

  // The one object whose path ends with `tail`.
  engine::GameObject& at(std::string_view tail) const {
    auto found = engine->find_by_path_tail(tail);
    EXPECT_EQ(found.size(), 1u) << tail;
    if (found.size() != 1) throw std::runtime_error("no single object at " + std::string(tail));
    return *found.front();
  }
  bool shown(std::string_view tail) const { return at(tail).active_in_hierarchy(); }

  // Opens the map as the game manager does and runs the frame in which the character is
  // placed.
  void open_map() {
    gm().loadhomepage();
    engine->step();
  }
  levelselector& map() const { return *at("levelselector").get_component<levelselector>(); }

  // A press and release at the centre of `tail`'s rectangle, then one frame.
  void tap(std::string_view tail) {
    auto rect = engine::screen_rect(at(tail));
    ASSERT_TRUE(rect) << tail;
    engine->post_pointer({engine::PointerEvent::Kind::Press, rect->center(), 0});
    engine->post_pointer({engine::PointerEvent::Kind::Release, rect->center(), 0});
    engine->step();
  }
  // Clicks a button from code, wherever it is on the map (no need to scroll to it).
  void click(std::string_view tail) { at(tail).get_component<engine::Button>()->click(); }

  bool home_music_playing() const { return SoundManager::instance->lelselector->is_playing(); }
};

}  // namespace game::testing
