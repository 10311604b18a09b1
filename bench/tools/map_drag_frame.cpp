// map_drag_frame: the level map under a finger, as a player drags it, and prints
//
//   figure map_drag_frame_ms M       the 90th percentile of a frame's time while dragged
//   figure map_drag_frame_median_ms  its median
// and names the SDL renderer that drew on standard error.
//
// usage: map_drag_frame [--renderer software|auto] [--frames N]
//
// The real "Game" scene on synthetic content (every level open, level 3 current) goes
// home to the map and the self-promotion popup is closed; then a finger presses on the
// map and moves 12 px a frame, down the map for 50 frames and back up for 50, over and
// over, for N frames. A frame is what the window build does each frame: the engine's step
// (the pointer's move dispatched, the map's content moved and laid out again, the draw
// list rebuilt) and the window renderer drawing at 1080 x 1920 and presenting. Needs a
// display at least that large (bench/window_figures starts one).

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/render/window_renderer.h"
#include "backends/desktop/window/window.h"
#include "bench_window.h"
#include "engine/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_system.h"
#include "game/content/synthetic_content.h"
#include "game/flow/gamemanager.h"
#include "game/game.h"

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "map_drag_frame: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  auto choice = engine::desktop::RendererChoice::Software;
  int frames = 400;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--renderer") && i + 1 < argc) {
      choice = std::strcmp(argv[++i], "auto") == 0 ? engine::desktop::RendererChoice::Auto
                                                   : engine::desktop::RendererChoice::Software;
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::max(20, std::atoi(argv[++i]));
    }
  }

  bench::BenchWindow opened = bench::open_bench_window("map_drag_frame", choice);
  if (!opened.window) return 1;
  auto& window = *opened.window;
  auto& renderer = *opened.renderer;
  engine::Platform platform = bench::synthetic_platform(window);
  platform.preferences->set_int("currentlevel", 3);
  platform.preferences->set_int("Highestlevel", 20);
  for (int n = 2; n <= 20; ++n) platform.preferences->set_int("set" + std::to_string(n), 1);
  engine::Engine engine(std::move(platform));
  game::register_scenes(engine, game::synthetic_scene_media());
  engine.scenes().load_scene(game::kBootScene);

  // Played, not drawn, up to level 3's start, then home to the map.
  engine::GameObject* manager = nullptr;
  for (int i = 0; i < 60 * 20 && !(manager = engine.find("gamemanager")); ++i) engine.step();
  if (!manager) return fail("the Game scene never came up");
  for (int i = 0; i < 60 * 5; ++i) engine.step();
  manager->get_component<game::gamemanager>()->loadhomepage();
  engine.step();
  if (auto* ad = engine.find("levelselector/parentAd")) ad->set_active(false);
  engine::GameObject* view = engine.find("levelselector/sr");
  if (!view || !view->active_in_hierarchy()) return fail("the level map never came up");
  auto* scroll = view->get_component<engine::ScrollRect>();
  engine.step();
  renderer.draw(engine);  // pictures and texts made once, as on the map's first frame

  const engine::Vec2 centre = engine::screen_rect(*view)->center();
  engine::Vec2 finger{centre.x, centre.y + 300};
  engine.post_pointer({engine::PointerEvent::Kind::Press, finger, 0});
  engine.step();
  const float start = scroll->vertical_normalized_position();

  std::vector<double> ms;
  for (int i = 0; i < frames + 10; ++i) {
    finger.y += (i / 50) % 2 == 0 ? -12.0f : 12.0f;
    engine.post_pointer({engine::PointerEvent::Kind::Move, finger, 0});
    auto begin = std::chrono::steady_clock::now();
    engine.step();
    renderer.draw(engine);
    renderer.present();
    auto end = std::chrono::steady_clock::now();
    if (i >= 10) ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    if (i == 40 && !(scroll->vertical_normalized_position() > start))
      return fail("the map did not move under the finger");
    window.pump();
  }
  if (!scroll->dragging()) return fail("the drag ended before the frames were taken");
  std::sort(ms.begin(), ms.end());
  std::printf("figure map_drag_frame_ms %.3f\n", ms[ms.size() * 9 / 10]);
  std::printf("figure map_drag_frame_median_ms %.3f\n", ms[ms.size() / 2]);
  std::fprintf(stderr, "map_drag_frame: drawn by the %s renderer\n",
               window.renderer_name().c_str());
  return 0;
}
