#pragma once

// The window build's host for the simulator's processes: each `launch` gets the desktop
// platform drawing into the one window, the window's input reaches the running engine,
// frames are paced (or, with a fixed step, run as fast as the machine draws), and
// screenshots are taken at the simulated seconds asked for.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/desktop/audio/desktop_sound.h"
#include "backends/desktop/platform/desktop_platform.h"
#include "backends/desktop/render/window_renderer.h"
#include "backends/desktop/window/window.h"
#include "play/tap_timer.h"
#include "sim/platform_host.h"
#include "sim/simulator.h"

namespace play {

struct Screenshot {
  double at = 0;  // simulated seconds since the first launch
  std::string file;
};

struct HostOptions {
  std::filesystem::path data_dir;
  std::string packs_source;  // empty: the synthetic packs
  bool fixed_step = false;
  bool decode_video = false;  // the content's clips are files (the sample or --packs/--media)
  double fps = 60;
  std::vector<Screenshot> screenshots;
};

class WindowHost final : public sim::PlatformHost {
 public:
  WindowHost(engine::desktop::Window& window, engine::desktop::WindowRenderer& renderer,
             HostOptions options);

  // The simulator whose time the screenshots follow.
  void set_simulator(const sim::Simulator* simulator) { simulator_ = simulator; }

  bool closed() const { return closed_; }
  // Screenshots not taken (the run ended before their time).
  std::vector<Screenshot> pending() const;
  // Problems met while saving screenshots.
  int failed_screenshots() const { return failed_; }
  // Pictures that were due but not decoded yet, over every launch so far.
  std::uint64_t late_frames() const;

 private:
  sim::ProcessPlatform make_platform(const sim::PlatformSettings& settings,
                                     const sim::Content& content,
                                     std::unique_ptr<engine::PreferenceStore> preferences,
                                     sim::PlatformEvents events) override;
  std::unique_ptr<engine::Clock> make_clock() override;
  bool real_time() const override { return !options_.fixed_step; }
  void on_launch(engine::Engine& engine) override;
  void on_end(engine::Engine& engine) override;
  bool before_frame(engine::Engine& engine) override;
  void after_frame(engine::Engine& engine) override;
  void take_due_screenshots();

  engine::desktop::Window& window_;
  engine::desktop::WindowRenderer& renderer_;
  HostOptions options_;
  const sim::Simulator* simulator_ = nullptr;
  std::unique_ptr<engine::desktop::DesktopHandles> current_;
  // One sound device for the whole run; it outlives every launch's engine.
  engine::desktop::DesktopSound sound_;
  std::uint64_t late_frames_ended_ = 0;  // of the launches that have ended
  std::vector<bool> taken_;
  bool closed_ = false;
  bool first_frame_reported_ = false;
  // With GLIMMERFEN_REPORT_TAPS set: each choice's tap-to-outcome-picture time on stderr.
  std::unique_ptr<TapTimer> tap_timer_;
  int failed_ = 0;
};

}  // namespace play
