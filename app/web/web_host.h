#pragma once

// The web build's host for the simulator's processes: each `launch` gets the web platform
// drawing on the page's canvas, the page's input reaches the running engine, and frames
// come from the page (requestAnimationFrame), one `Simulator::advance` each.

#include <memory>
#include <string>

#include "backends/web/canvas_renderer.h"
#include "backends/web/web_platform.h"
#include "backends/web/web_sound.h"
#include "engine/clock.h"
#include "sim/platform_host.h"
#include "sim/simulator.h"

namespace web_app {

// Time from the page's animation frames: each frame lasts from the previous frame's
// timestamp to its own, capped so that a page hidden for a while (no frames come then)
// does not fire every timer at once; its clips were paused meanwhile.
class FrameClock final : public engine::Clock {
 public:
  explicit FrameClock(const double& now_ms) : now_ms_(now_ms), last_ms_(now_ms) {}
  double advance() override {
    const double delta = (now_ms_ - last_ms_) / 1000;
    last_ms_ = now_ms_;
    return delta < 0 ? 0 : delta > kMaxStep ? kMaxStep : delta;
  }
  static constexpr double kMaxStep = 0.1;

 private:
  const double& now_ms_;
  double last_ms_;
};

class WebHost final : public sim::PlatformHost {
 public:
  explicit WebHost(std::string media_url) : media_url_(std::move(media_url)) {}

  // The timestamp of the frame about to run (milliseconds, the page's clock).
  void set_frame_time(double ms) { now_ms_ = ms; }
  const engine::web::CanvasRenderer& renderer() const { return renderer_; }

 private:
  sim::ProcessPlatform make_platform(const sim::PlatformSettings& settings,
                                     const sim::Content& content,
                                     std::unique_ptr<engine::PreferenceStore> preferences,
                                     sim::PlatformEvents events) override;
  std::unique_ptr<engine::Clock> make_clock() override {
    return std::make_unique<FrameClock>(now_ms_);
  }
  bool real_time() const override { return true; }
  void on_launch(engine::Engine& engine) override;
  void on_end(engine::Engine& engine) override;
  bool before_frame(engine::Engine& engine) override;
  void after_frame(engine::Engine& engine) override;

  std::string media_url_;
  double now_ms_ = 0;
  engine::web::CanvasRenderer renderer_;
  engine::web::WebSound sound_;
  std::unique_ptr<engine::web::WebHandles> current_;
};

}  // namespace web_app
