/*
 * Joins each launch of the simulator to the one window and does the work around its frames.
 * make_platform builds the desktop platform and keeps its handles in current_, which focus
 * delivery and the late-frame count use until on_end drops them. In a frame, before_frame posts
 * the window's input, the renderer's before_present hook takes the screenshots that are due, and
 * after_frame updates the sound, reports timings and paces. The sound, the screenshot marks and
 * the late-frame total belong to the host, so they carry over from one launch to the next.
 */
#include "play/window_host.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "backends/desktop/packs/desktop_pack_delivery.h"
#include "backends/desktop/platform/desktop_application.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/ui/ui_system.h"

namespace play {

namespace {

void say(std::string_view line) {
  std::cerr << "glimmerfen play: " << line << "\n";
}

// A script's hands on the desktop platform: focus is the application's, pack timings the
// synthetic packs'; the network and push messages are the machine's own.
class DesktopControls final : public sim::ProcessControls {
 public:
  DesktopControls(engine::desktop::DesktopHandles handles, engine::desktop::Window& window,
                  bool settle)
      : handles_(handles), window_(window), settle_(settle) {}
  void set_network(sim::NetState) override {
    say("net: the window build follows the machine's network; the command changes nothing");
  }
  void set_focus(bool focused) override { handles_.application->set_has_focus(focused); }
  void deliver_push_token(const std::string&) override {
    say("push: the desktop has no push service; nothing is delivered");
  }
  void deliver_push_message(const std::string&) override {
    say("push: the desktop has no push service; nothing is delivered");
  }
  // The synthetic packs take a script's timings; the simulator refuses them for real packs.
  void set_pack_download_time(double seconds) override {
    if (handles_.synthetic_packs) handles_.synthetic_packs->set_download_time(seconds);
  }
  void fail_next_retrievals(const std::string& pack, int count) override {
    if (handles_.synthetic_packs) handles_.synthetic_packs->fail_next(pack, count);
  }
  // The window takes the size; the screen follows once the window system has resized it.
  void set_screen_size(int width, int height) override { window_.resize(width, height); }
  void settle_packs() override {
    // With a fixed step a fetch takes no simulated time, as in the simulator.
    if (settle_ && handles_.packs) handles_.packs->wait_until_idle(std::chrono::minutes(5));
  }

 private:
  engine::desktop::DesktopHandles handles_;
  engine::desktop::Window& window_;
  bool settle_;
};

}  // namespace

WindowHost::WindowHost(engine::desktop::Window& window, engine::desktop::WindowRenderer& renderer,
                       HostOptions options)
    : window_(window), renderer_(renderer), options_(std::move(options)), sound_(say) {
  // One mark for each screenshot, at the same index. It reads options_ because the parameter has
  // been moved from.
  taken_.assign(options_.screenshots.size(), false);
  if (std::getenv("GLIMMERFEN_REPORT_TAPS")) tap_timer_ = std::make_unique<TapTimer>();
  // The hook holds this host's address, so the host must stay alive and in place while the
  // renderer can still present.
  renderer_.before_present = [this] { take_due_screenshots(); };
}

std::unique_ptr<engine::Clock> WindowHost::make_clock() {
  // Each step is one frame's length: 60 fps gives 1/60 s, about 16.7 ms of simulated time.
  if (options_.fixed_step) return std::make_unique<engine::FixedClock>(1.0 / options_.fps);
  return std::make_unique<engine::RealClock>();
}

void WindowHost::on_launch(engine::Engine& engine) {
  engine.set_renderer(&renderer_);
  if (tap_timer_) engine.add_observer(tap_timer_.get());
}

void WindowHost::on_end(engine::Engine& engine) {
  engine.set_renderer(nullptr);
  if (tap_timer_) engine.remove_observer(tap_timer_.get());
  // The count is added before the handles go, as late_frames() could not read it afterwards: with
  // 3 here and 2 so far in the next launch, it returns 5.
  if (current_ && current_->video) late_frames_ended_ += current_->video->counters().late_frames;
  current_.reset();
}

sim::ProcessPlatform WindowHost::make_platform(const sim::PlatformSettings& settings,
                                               const sim::Content& content,
                                               std::unique_ptr<engine::PreferenceStore> preferences,
                                               sim::PlatformEvents events) {
  engine::desktop::DesktopOptions desktop;
  desktop.data_dir = options_.data_dir;
  desktop.preferences = std::move(preferences);
  desktop.packs_source = options_.packs_source;
  desktop.synthetic_packs = content.pack;
  desktop.media_folder = settings.media_folder;
  desktop.video_files = sim::shipped_media_files(content, settings.media_folder);
  desktop.decode_video = options_.decode_video;
  desktop.wait_for_pictures = options_.fixed_step;
  // Step by step the game runs faster than the sound would: the clips are silent then.
  if (!options_.fixed_step) desktop.mixer = &sound_.mixer();
  desktop.allowed_links = sim::build_links();
  desktop.window = &window_;
  desktop.renderer = &renderer_;
  desktop.log = say;
  desktop.events = sim::platform_events<engine::desktop::DesktopEvents>(std::move(events));

  engine::desktop::DesktopPlatform made =
      engine::desktop::make_desktop_platform(std::move(desktop));
  if (!made.error.empty()) say(made.error);  // the command line checked the source before
  sim::ProcessPlatform process;
  process.platform = std::move(made.platform);
  if (made.handles.synthetic_packs)
    made.handles.synthetic_packs->set_download_time(settings.pack_download_time);
  // The handles are copied, once for this host and once for the script's controls, so on_end can
  // drop the host's copy without touching the other.
  current_ = std::make_unique<engine::desktop::DesktopHandles>(made.handles);
  process.controls = std::make_unique<DesktopControls>(made.handles, window_, options_.fixed_step);
  return process;
}

bool WindowHost::before_frame(engine::Engine& engine) {
  // Stamped before the pump, so a tap's latency includes reading the input and handling it.
  if (tap_timer_) tap_timer_->frame_started(TapTimer::Clock::now());
  engine::desktop::WindowInput input = window_.pump();
  if (input.close) {
    closed_ = true;
    // Returns before anything is posted, so input pumped together with the close never reaches the
    // engine.
    return false;
  }
  for (const auto& pointer : input.pointers) engine.post_pointer(pointer);
  for (const auto& key : input.navigation) engine.ui().post(key);
  for (bool focused : input.focus)
    sim::deliver_focus(engine, current_ ? current_->application : nullptr, focused);
  return true;
}

void WindowHost::after_frame(engine::Engine& engine) {
  sound_.update(engine.media());
  if (tap_timer_) {
    const double ms = tap_timer_->presented(renderer_.drawn_players(), TapTimer::Clock::now());
    if (ms >= 0) std::cerr << "tap-to-outcome-picture-ms " << ms << "\n";
  }
  // The flag is set whether or not the report is asked for and is not reset between launches, so
  // at most one line is printed per host.
  if (!first_frame_reported_) {
    first_frame_reported_ = true;
    // For the start-up benchmark: the wall clock when the first frame was presented.
    if (std::getenv("GLIMMERFEN_REPORT_FIRST_FRAME")) {
      auto now = std::chrono::system_clock::now().time_since_epoch();
      std::cerr << "first-frame-presented-unix-ns "
                << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << "\n";
    }
  }
  if (options_.fixed_step) return;  // as fast as the machine draws
  const auto& application = engine.platform().application;
  window_.pace(application ? application->target_frame_rate() : -1);
}

std::uint64_t WindowHost::late_frames() const {
  const bool running = current_ && current_->video;
  return late_frames_ended_ + (running ? current_->video->counters().late_frames : 0);
}

void WindowHost::take_due_screenshots() {
  // Without a simulator there is no time to compare with, so nothing is taken and every screenshot
  // stays pending.
  if (!simulator_) return;
  const double now = simulator_->now();
  for (std::size_t i = 0; i < options_.screenshots.size(); ++i) {
    // A screenshot is due at the first presented frame whose time reaches `at`: for 2.0, a frame
    // at 1.5 leaves it waiting and one at 2.01 takes it. The tolerance keeps a sum of steps that
    // lands a rounding error short of 2.0 from costing another frame.
    if (taken_[i] || options_.screenshots[i].at > now + engine::kTimeEpsilon) continue;
    // Marked before the save, so a failed one is not tried again at each frame; it counts in
    // failed_ and no longer as pending.
    taken_[i] = true;
    if (const auto saved = renderer_.save_png(options_.screenshots[i].file); !saved) {
      ++failed_;
      say("cannot save the screenshot " + options_.screenshots[i].file + ": " +
          saved.error().message);
    }
  }
}

// Keeps the order asked for.
std::vector<Screenshot> WindowHost::pending() const {
  std::vector<Screenshot> left;
  for (std::size_t i = 0; i < options_.screenshots.size(); ++i) {
    if (!taken_[i]) left.push_back(options_.screenshots[i]);
  }
  return left;
}

}  // namespace play
