// render_frame: the window renderer drawing the Game scene with the choice panel up over
// both idle players' pictures, as a level's decision moment shows it, and prints
//
//   figure render_frame_ms M      median time to draw and present one frame
//   figure render_frame_p90_ms P  its 90th percentile
// and names the SDL renderer that drew (software, opengl, ...) on standard error.
//
// usage: render_frame [--renderer software|auto|gpu] [--frames N]
//
// The real "Game" scene on synthetic content is played (not drawn) up to the first choice
// panel; then both idle slots show a 1080 x 1920 YUV 4:2:0 picture of their own, a new one
// each frame (the worst case: two 30 fps clips on a 60 Hz display change every other
// frame), and each frame is drawn at the window's size (1080 x 1920) and presented. Needs
// a display at least that large (bench/window_figures starts one).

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
#include "engine/media/render_texture.h"
#include "engine/ui/raw_image.h"
#include "game/content/synthetic_content.h"
#include "game/game.h"
#include "game/playback/partctrl.h"
#include "game/state/datamanager.h"

namespace {

// A YUV 4:2:0 picture whose luma moves with `frame`, so that every upload is new data.
struct YuvPicture {
  std::vector<std::uint8_t> y, u, v;
  engine::VideoPicture picture;
  YuvPicture(int width, int height)
      : y(static_cast<std::size_t>(width) * height),
        u(static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2), 90),
        v(u.size(), 160) {
    picture.format = engine::PictureFormat::Yuv420;
    picture.width = width;
    picture.height = height;
    picture.planes = {y.data(), u.data(), v.data()};
    picture.strides = {width, (width + 1) / 2, (width + 1) / 2};
  }
  void paint(int frame) {
    for (std::size_t i = 0; i < y.size(); i += 64) y[i] = static_cast<std::uint8_t>(frame + i);
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto choice = engine::desktop::RendererChoice::Software;
  int frames = 300;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--renderer") && i + 1 < argc) {
      const char* name = argv[++i];
      choice = !std::strcmp(name, "auto")  ? engine::desktop::RendererChoice::Auto
               : !std::strcmp(name, "gpu") ? engine::desktop::RendererChoice::Gpu
                                           : engine::desktop::RendererChoice::Software;
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::max(10, std::atoi(argv[++i]));
    }
  }

  bench::BenchWindow opened = bench::open_bench_window("render_frame", choice);
  if (!opened.window) return 1;
  auto& window = *opened.window;
  auto& renderer = *opened.renderer;
  engine::Platform platform = bench::synthetic_platform(window);
  engine::Engine engine(std::move(platform));
  auto media = game::synthetic_scene_media();
  game::register_scenes(engine, media);
  engine.scenes().load_scene(game::kBootScene);

  // Played, not drawn, up to the decision moment of level 1, part 1.
  game::partctrl* part = nullptr;
  for (int i = 0; i < 60 * 60; ++i) {
    engine.step();
    if (!part) {
      for (auto* root : engine.roots()) {
        if ((part = root->get_component_in_children<game::partctrl>())) break;
      }
    }
    if (part && part->s1 && part->s1->active_in_hierarchy()) break;
  }
  if (!part || !part->s1 || !part->s1->active_in_hierarchy() || !part->idelvid ||
      !part->idelvid02) {
    std::fprintf(stderr, "render_frame: the choice panel never came up\n");
    return 1;
  }

  // Both idle players on screen, each with a picture of its own.
  std::vector<std::shared_ptr<engine::RenderTexture>> textures;
  std::vector<std::unique_ptr<YuvPicture>> pictures;
  for (auto* slot : {part->idelvid.get(), part->idelvid02.get()}) {
    auto* display = slot->get_component<engine::RawImage>();
    textures.push_back(std::make_shared<engine::RenderTexture>(1080, 1920));
    pictures.push_back(std::make_unique<YuvPicture>(1080, 1920));
    display->set_texture(textures.back());
    display->set_enabled(true);
  }
  engine.set_renderer(nullptr);  // frames are drawn below, one timing each

  std::vector<double> ms;
  for (int i = 0; i < frames + 10; ++i) {
    for (std::size_t p = 0; p < pictures.size(); ++p) {
      pictures[p]->paint(i + static_cast<int>(p) * 7);
      textures[p]->write(pictures[p]->picture);
    }
    auto start = std::chrono::steady_clock::now();
    renderer.draw(engine);
    renderer.present();
    auto end = std::chrono::steady_clock::now();
    if (i >= 10) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    window.pump();
  }
  if (renderer.counters().last.clip_slots < 2 || renderer.counters().last.blank_clip_slots != 0) {
    std::fprintf(stderr,
                 "render_frame: expected two clip slots with pictures, drew %d (%d blank)\n",
                 renderer.counters().last.clip_slots, renderer.counters().last.blank_clip_slots);
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("figure render_frame_ms %.3f\n", ms[ms.size() / 2]);
  std::printf("figure render_frame_p90_ms %.3f\n", ms[ms.size() * 9 / 10]);
  std::fprintf(stderr, "render_frame: drawn by the %s renderer\n", window.renderer_name().c_str());
  return 0;
}
