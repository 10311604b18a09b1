#pragma once

// What the window benchmarks share: a 1080 x 1920 window with its renderer, and a headless
// platform on the synthetic content whose screen is that window's drawable.

#include <memory>
#include <string>

#include "backends/desktop/render/window_renderer.h"
#include "backends/desktop/window/window.h"
#include "engine/platform/platform.h"

namespace bench {

struct BenchWindow {
  std::unique_ptr<engine::desktop::Window> window;
  std::unique_ptr<engine::desktop::WindowRenderer> renderer;
};

// The window and its renderer, whose lines go to standard error after "`program`: "; null
// members (and the reason on standard error) when no window opens.
BenchWindow open_bench_window(const std::string& program, engine::desktop::RendererChoice choice);

// The synthetic content's headless platform, its screen the window's drawable, the intro
// taken as seen.
engine::Platform synthetic_platform(engine::desktop::Window& window);

}  // namespace bench
