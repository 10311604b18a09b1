/*
 * Sets up the two halves of a window benchmark: a real window with its renderer, and a headless
 * platform for the engine that takes its screen size from that window. The window is opened first,
 * since the platform's device keeps a pointer to it and asks it for its size.
 */
#include "bench_window.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "backends/desktop/platform/desktop_device.h"
#include "backends/headless/headless_platform.h"
#include "game/content/synthetic_content.h"

namespace bench {

BenchWindow open_bench_window(const std::string& program, engine::desktop::RendererChoice choice) {
  engine::desktop::WindowOptions options;
  options.width = 1080;
  options.height = 1920;
  options.renderer = choice;
  auto opened = engine::desktop::Window::open(options);
  if (!opened) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), opened.error().message.c_str());
    return {};
  }
  BenchWindow made;
  made.window = std::move(*opened);
  // The renderer is built on the heap-held window, so moving `made` out leaves that window's
  // address unchanged.
  made.renderer = std::make_unique<engine::desktop::WindowRenderer>(
      *made.window,
      engine::desktop::RendererOptions{GLIMMERFEN_FONT_DIR, [program](std::string_view line) {
                                         // The precision bounds the print because a string_view
                                         // need not end in a null.
                                         std::fprintf(stderr, "%s: %.*s\n", program.c_str(),
                                                      static_cast<int>(line.size()), line.data());
                                       }});
  return made;
}

engine::Platform synthetic_platform(engine::desktop::Window& window) {
  engine::headless::HeadlessOptions headless;
  headless.pack_catalog = game::synthetic_pack;
  headless.media_folder = "media";
  headless.video_files = [](std::string_view url) -> std::optional<engine::VideoClip> {
    if (!url.starts_with("media/")) return std::nullopt;
    // Drops the six characters of "media/", so "media/a.mp4" is looked up as "a.mp4".
    return game::synthetic_file(url.substr(6));
  };
  engine::Platform platform = engine::headless::make_headless_platform(headless);
  // Captured as a plain pointer, so the window must outlive the returned platform's device.
  engine::desktop::Window* w = &window;
  platform.device = std::make_unique<engine::desktop::DesktopDevice>([w]() -> std::pair<int, int> {
    return {w->drawable_width(), w->drawable_height()};
  });
  platform.preferences->set_int("introplayed", 1);
  return platform;
}

}  // namespace bench
