// The whole game played through on the headless backend at 60 frames per second: a first
// launch on a device with every pack fetched, the right choice at every panel, all 20
// levels, the rate popup after level 10, the tail end and the final popup. Reports how many
// simulated seconds run per wall second and the process's peak resident memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>

#include "backends/headless/headless_platform.h"
#include "engine/engine.h"
#include "engine/ui/layout.h"
#include "game/content/synthetic_content.h"
#include "game/flow/gamemanager.h"
#include "game/game.h"
#include "game/playback/partctrl.h"
#include "game/state/datamanager.h"

namespace {

void tap(engine::Engine& engine, engine::GameObject& object) {
  auto rect = engine::screen_rect(object);
  if (!rect) return;
  engine.post_pointer({engine::PointerEvent::Kind::Press, rect->center(), 0});
  engine.post_pointer({engine::PointerEvent::Kind::Release, rect->center(), 0});
}

// Plays until the final popup; returns the simulated seconds, or a negative value when
// the game got stuck.
double play_through() {
  game::reset_process_state();
  engine::headless::HeadlessOptions options;
  options.media_folder = "/media";
  options.video_files = [](std::string_view url) {
    constexpr std::string_view folder = "/media/";
    return url.starts_with(folder) ? game::synthetic_file(url.substr(folder.size())) : std::nullopt;
  };
  options.pack_catalog = game::synthetic_pack;
  engine::headless::HeadlessHandles handles;
  auto platform = engine::headless::make_headless_platform(options, &handles);
  for (int n = 2; n <= 20; ++n) handles.preferences->set_int("set" + std::to_string(n), 1);
  handles.preferences->set_int("introplayed", 1);
  auto engine = std::make_unique<engine::Engine>(std::move(platform));
  game::register_scenes(*engine, game::synthetic_scene_media());
  engine->scenes().load_scene(game::kGameScene);

  engine::GameObject* tapped_panel = nullptr;
  const double limit = 4 * 3600;
  while (engine->time() < limit) {
    engine->step();
    auto* gm = game::Datamanager::gm.get();
    if (!gm) continue;
    if (gm->finalpopup && gm->finalpopup->active_in_hierarchy()) break;
    auto& part = *gm->part;
    engine::GameObject* panel = nullptr;
    if (part.s2 && part.s2->active_in_hierarchy()) panel = part.s2.get();
    if (part.s1 && part.s1->active_in_hierarchy()) panel = part.s1.get();
    if (panel && panel != tapped_panel && !part.nofunctioncalled) {
      tap(*engine, panel->child(0).child(0));
      tapped_panel = panel;
    }
    if (!panel) tapped_panel = nullptr;
    auto* rate = engine->find("maincanvas/levelsucces/RateUspop/panel/Close");
    if (rate && rate->active_in_hierarchy()) tap(*engine, *rate);
    auto* next = engine->find("maincanvas/levelsucces/panel/Next");
    if (game::Datamanager::Currentlevel == 11 && next && next->active_in_hierarchy() &&
        !(rate && rate->active_in_hierarchy())) {
      tap(*engine, *next);
    }
  }
  double simulated = engine->time();
  bool finished = game::Datamanager::gm && game::Datamanager::gm->finalpopup &&
                  game::Datamanager::gm->finalpopup->active_in_hierarchy();
  engine.reset();
  game::reset_process_state();
  return finished ? simulated : -1;
}

void BM_FullPlaythrough(benchmark::State& state) {
  double simulated = 0;
  double wall = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double seconds = play_through();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < 0) {
      state.SkipWithError("the playthrough did not reach the final popup");
      return;
    }
    simulated += seconds;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["sim_speedup"] = simulated / wall;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_FullPlaythrough)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
