#pragma once

// What the hosts that run the simulator's processes on a real platform (the window, the
// page) share: the hooks bound to a host's own steps, the links the build may open, the
// game's events handed to a platform's, and the focus delivered to a running engine.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/engine.h"
#include "sim/simulator.h"

namespace sim {

class PlatformHost {
 public:
  virtual ~PlatformHost() = default;

  // The hooks for SimOptions::host; valid while this host lives.
  ProcessHost hooks();

 protected:
  // Each launch's platform, on the host's window or page.
  virtual ProcessPlatform make_platform(const PlatformSettings& settings, const Content& content,
                                        std::unique_ptr<engine::PreferenceStore> preferences,
                                        PlatformEvents events) = 0;
  virtual std::unique_ptr<engine::Clock> make_clock() = 0;
  // Whether the clock is the real one (waits count the engine's time, not frames).
  virtual bool real_time() const = 0;
  virtual void on_launch(engine::Engine& engine) = 0;
  virtual void on_end(engine::Engine& engine) = 0;
  // False ends the run (the window was closed).
  virtual bool before_frame(engine::Engine& engine) = 0;
  virtual void after_frame(engine::Engine& engine) = 0;
};

// The links the build may open: the outside links and the self-promotion links.
std::vector<std::string> build_links();

// The game's events (analytics, attribution, links, vibrations, shares) as a platform's own.
template <typename Events>
Events platform_events(PlatformEvents&& events) {
  Events out;
  out.analytics = std::move(events.analytics);
  out.attribution = std::move(events.attribution);
  out.link = std::move(events.link);
  out.vibrate = std::move(events.vibrate);
  out.share = std::move(events.share);
  return out;
}

// The window or the page gained or lost the focus: the application reports it from now on
// (when a process runs), and the engine's objects hear it in the next frame.
template <typename Application>
void deliver_focus(engine::Engine& engine, Application* application, bool focused) {
  if (application) application->set_has_focus(focused);
  engine.post_focus(focused);
}

}  // namespace sim
