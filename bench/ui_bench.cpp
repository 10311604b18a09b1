// A UI frame as the game runs it: a 1080 x 1920 canvas of 1,000 objects, each with a
// RectTransform and an Image, stepped by the engine (the canvas' layout pass, every
// component's update) and then drawn from the UI system's draw list, as the window build's
// renderer reads it once a frame. Variants add one tap per frame (a press and a release
// that click a button, hit tested against the frame's draw list) and one element moving
// every frame (a tween's write: that element is placed again and the draw list rebuilt).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "backends/headless/headless_device.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace engine;

constexpr int kRows = 20;         // panels down the screen
constexpr int kTilesPerRow = 49;  // tiles in each panel: 20 + 20 x 49 = 1,000 objects
constexpr float kRowHeight = 96;  // 1920 / 20
constexpr float kTileWidth = 1080.0f / kTilesPerRow;

struct UiScene {
  std::unique_ptr<Engine> engine;
  GameObject* button = nullptr;  // the first tile: the last one a hit test reaches
  RectTransform* mover = nullptr;
  std::int64_t clicks = 0;
  std::size_t objects = 0;
};

RectTransform& element(Engine& engine, GameObject& parent, Rect r, UiScene& scene) {
  GameObject& object = engine.create_object("Tile", &parent);
  auto& rect = object.add_component<RectTransform>();
  rect.set_anchors({0, 0}, {0, 0});
  rect.set_pivot({0, 0});
  rect.set_size_delta({r.width, r.height});
  rect.set_anchored_position({r.x, r.y});
  object.add_component<Image>();
  ++scene.objects;
  return rect;
}

std::unique_ptr<UiScene> make_scene() {
  auto scene = std::make_unique<UiScene>();
  Platform platform;
  platform.device = std::make_unique<headless::HeadlessDevice>(1080, 1920);
  scene->engine = std::make_unique<Engine>(std::move(platform), std::make_unique<FixedClock>());
  Engine& engine = *scene->engine;
  GameObject& root = engine.create_object("Canvas");
  root.add_component<Canvas>();
  root.add_component<CanvasScaler>();
  for (int row = 0; row < kRows; ++row) {
    RectTransform& panel = element(engine, root, {0, row * kRowHeight, 1080, kRowHeight}, *scene);
    for (int i = 0; i < kTilesPerRow; ++i) {
      RectTransform& tile =
          element(engine, panel.game_object(),
                  {i * kTileWidth + 1, 1, kTileWidth - 2, kRowHeight - 2}, *scene);
      if (row == 0 && i == 0) {
        scene->button = &tile.game_object();
        tile.game_object().add_component<Button>().add_listener([s = scene.get()] { ++s->clicks; });
      }
      if (row == kRows / 2 && i == kTilesPerRow / 2) scene->mover = &tile;
    }
  }
  engine.step();  // start hooks and the first full layout pass, outside the timed frames
  return scene;
}

// One frame and its drawing: what a renderer reads of every item.
void draw_frame(Engine& engine) {
  engine.step();
  for (const UiDrawItem& item : engine.ui().draw_list()) {
    benchmark::DoNotOptimize(item.screen);
    benchmark::DoNotOptimize(item.graphic->color());
  }
}

bool all_drawn(UiScene& scene, benchmark::State& state) {
  if (scene.engine->ui().draw_list().size() != scene.objects) {
    state.SkipWithError("the draw list does not hold every object");
    return false;
  }
  return true;
}

void BM_UiFrame(benchmark::State& state) {
  auto scene = make_scene();
  Engine& engine = *scene->engine;
  for (auto _ : state) draw_frame(engine);
  all_drawn(*scene, state);
}
BENCHMARK(BM_UiFrame)->Name("BM_UiFrame/1000");

void BM_UiFrameWithTap(benchmark::State& state) {
  auto scene = make_scene();
  Engine& engine = *scene->engine;
  const Vec2 centre = screen_rect(*scene->button)->center();
  for (auto _ : state) {
    engine.post_pointer({PointerEvent::Kind::Press, centre, 0});
    engine.post_pointer({PointerEvent::Kind::Release, centre, 0});
    draw_frame(engine);
  }
  if (!all_drawn(*scene, state)) return;
  if (scene->clicks != static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("a tap did not click the button");
  }
}
BENCHMARK(BM_UiFrameWithTap)->Name("BM_UiFrameWithTap/1000");

void BM_UiFrameWithMovingElement(benchmark::State& state) {
  auto scene = make_scene();
  Engine& engine = *scene->engine;
  GameObject& mover = scene->mover->game_object();
  const Vec3 start = mover.world_position();
  std::int64_t frame = 0;
  for (auto _ : state) {
    const float dx = static_cast<float>(frame++ % 64);
    mover.set_world_position({start.x + dx, start.y, start.z});  // what a tween writes
    draw_frame(engine);
  }
  if (!all_drawn(*scene, state)) return;
  const float expected = start.x + static_cast<float>((frame - 1) % 64);
  if (screen_rect(mover)->x != expected) state.SkipWithError("the moving element did not move");
}
BENCHMARK(BM_UiFrameWithMovingElement)->Name("BM_UiFrameWithMovingElement/1000");

}  // namespace
