#pragma once

// A real window (software renderer) and an engine whose screen is the window's drawable,
// with the window's renderer drawing it. Needs a display: the suite runs under Xvfb.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backends/desktop/platform/desktop_device.h"
#include "backends/desktop/render/window_renderer.h"
#include "backends/desktop/window/window.h"
#include "backends/headless/headless_platform.h"
#include "engine/engine.h"

#ifndef GLIMMERFEN_FONT_DIR
#define GLIMMERFEN_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace desktop_test {

struct Pixel {
  int r = 0, g = 0, b = 0;
  int brightness() const { return r + g + b; }
};

class WindowFixture : public ::testing::Test {
 protected:
  void open(int width, int height) {
    engine::desktop::WindowOptions options;
    options.width = width;
    options.height = height;
    options.renderer = engine::desktop::RendererChoice::Software;
    auto opened = engine::desktop::Window::open(options);
    if (!opened) FAIL() << opened.error().message;
    window = opened.release_value();
    renderer = std::make_unique<engine::desktop::WindowRenderer>(
        *window,
        engine::desktop::RendererOptions{
            GLIMMERFEN_FONT_DIR, [this](std::string_view line) { log.emplace_back(line); }});
    engine::Platform platform = engine::headless::make_headless_platform();
    engine::desktop::Window* w = window.get();
    platform.device =
        std::make_unique<engine::desktop::DesktopDevice>([w]() -> std::pair<int, int> {
          return {w->drawable_width(), w->drawable_height()};
        });
    engine_ = std::make_unique<engine::Engine>(std::move(platform));
    settle();
  }

  engine::Engine& engine() { return *engine_; }
  // An engine on another platform (the desktop device over the game's content); the old
  // one goes first.
  void replace_engine(engine::Platform platform) {
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(std::move(platform));
  }
  void close_engine() { engine_.reset(); }

  // Lets the window take its size (X servers answer resizes asynchronously).
  void settle() {
    for (int i = 0; i < 5; ++i) {
      SDL_PumpEvents();
      SDL_Delay(10);
    }
    window->pump();
  }

  // One engine frame, then the frame drawn (not presented) so that pixels can be read.
  void frame() {
    engine_->step();
    renderer->draw(*engine_);
  }

  Pixel pixel(int x, int y) const {
    Uint32 value = 0;
    SDL_Rect at{x, y, 1, 1};
    SDL_RenderReadPixels(window->sdl_renderer(), &at, SDL_PIXELFORMAT_RGB888, &value, 4);
    return {static_cast<int>((value >> 16) & 255), static_cast<int>((value >> 8) & 255),
            static_cast<int>(value & 255)};
  }

  std::unique_ptr<engine::desktop::Window> window;
  std::unique_ptr<engine::desktop::WindowRenderer> renderer;
  std::vector<std::string> log;

 private:
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace desktop_test
