#pragma once

// Playing levels on the real "Game" scene: a device on which every pack has been fetched
// before (the keys "set2" … "set20" are present) and the intro has been seen, so the game
// starts at the stored level at once. Helpers wait for moments of a part and tap choices
// through the real hit testing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/media/video_player.h"
#include "engine/ui/layout.h"
#include "game/state/datamanager.h"
#include "game_scene_fixture.h"

namespace game::testing {

class PlayTest : public GameSceneTest {
 public:
  // Launches at part 1 of `level`; `extra` seeds more keys.
  void launch_at(int level, const std::function<void(engine::PreferenceStore&)>& extra = {}) {
    launch_game(1080, 1920, [&](engine::PreferenceStore& p) {
      p.set_int("introplayed", 1);
      for (int n = 2; n <= 20; ++n) p.set_int("set" + std::to_string(n), 1);
      p.set_int("currentlevel", level);
      p.set_int("Highestlevel", level);
      if (extra) extra(p);
    });
  }

  // Steps until `done` holds; false when `limit` seconds pass first.
  bool wait_until(const std::function<bool()>& done, double limit = 120) {
    double end = engine->time() + limit;
    while (!done()) {
      if (engine->time() > end) return false;
      engine->step();
    }
    return true;
  }

  // The synthetic content with one video clip of a pack set to `seconds` (below 0: removed).
  void change_clip(std::string name, double seconds) {
    catalog = [name, seconds](std::string_view pack) {
      auto contents = synthetic_pack(pack);
      if (!contents) return contents;
      auto& v = contents->videos;
      auto it = std::find_if(v.begin(), v.end(), [&](const auto& c) { return c.name == name; });
      if (it == v.end()) return contents;
      if (seconds < 0) {
        v.erase(it);
      } else {
        it->frame_count = static_cast<long>(seconds * it->frame_rate);
      }
      return contents;
    };
  }

  engine::VideoPlayer* player(std::string_view slot) const {
    auto* o = find(std::string("videocanvas/partctrl/") + std::string(slot));
    return o ? o->get_component<engine::VideoPlayer>() : nullptr;
  }
  bool picture_moving(std::string_view slot) const {
    auto* p = player(slot);
    return p && p->frame() > 0;
  }
  bool showing_first_pictures(std::string_view slot) const {
    auto* p = player(slot);
    return p && p->frame() >= 0;
  }

  // The panel on screen, or null.
  engine::GameObject* panel() const {
    if (active("maincanvas/s2")) return find("maincanvas/s2");
    if (active("maincanvas/s1")) return find("maincanvas/s1");
    return nullptr;
  }
  bool wait_for_choices(double limit = 120) {
    return wait_until([&] { return panel() != nullptr; }, limit);
  }
  // Taps the picture of button `index` (0 right, 1 wrong, 2 second wrong) of the panel on
  // screen, then runs the frame that delivers it.
  void tap_choice(int index) {
    auto* p = panel();
    ASSERT_NE(p, nullptr) << "no choice panel on screen";
    tap(p->child(static_cast<std::size_t>(index)).child(0));
  }
  void tap(engine::GameObject& object) {
    auto rect = engine::screen_rect(object);
    ASSERT_TRUE(rect) << object.path();
    engine->post_pointer({engine::PointerEvent::Kind::Press, rect->center(), 0});
    engine->post_pointer({engine::PointerEvent::Kind::Release, rect->center(), 0});
    engine->step();
  }
  void tap(std::string_view path) {
    auto* o = find(path);
    ASSERT_NE(o, nullptr) << path;
    tap(*o);
  }

  // Plays right choices until part `part` of the current level shows its choices.
  void play_to_part(int part) {
    while (true) {
      ASSERT_TRUE(wait_for_choices());
      if (gm().partno == part) return;
      int started = level_starts();
      tap_choice(0);
      ASSERT_TRUE(wait_until([&] { return level_starts() > started; }));
    }
  }

  bool logged(std::string_view text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace game::testing
