#pragma once

// The platform of one simulated process: the headless backend, wired to the run's content,
// reporting what the game asks of the outside world (events, links, vibrations, shares),
// and the knobs a script turns on it (network, focus, push, pack delivery).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/platform.h"
#include "sim/content.h"
#include "sim/script.h"

namespace sim {

// What the game did through the platform; the simulator writes each into the trace.
struct PlatformEvents {
  std::function<void(std::string_view name)> analytics;
  std::function<void(std::string_view name, const std::map<std::string, std::string>&)> attribution;
  std::function<void(std::string_view url)> link;
  std::function<void()> vibrate;
  std::function<void(std::string_view text)> share;
  // A stored pack replaced by its newer version (the real delivery, `--packs`).
  std::function<void(std::string_view pack)> pack_updated;
};

// The device a process starts on; settings a script changed stay for later launches.
struct PlatformSettings {
  int screen_width = 1080;
  int screen_height = 1920;
  std::string media_folder = "media";
  NetState network = NetState::Local;
  double pack_download_time = 2;  // the headless delivery's default
  // `--packs`: the real delivery from this folder or URL, with its store in `pack_store`,
  // instead of the synthetic packs. Empty: the synthetic packs.
  std::string packs_source;
  std::string pack_store;
};

// The script's hands on a running process' platform. Valid while the engine that owns
// the platform lives.
class ProcessControls {
 public:
  virtual ~ProcessControls() = default;
  virtual void set_network(NetState state) = 0;
  virtual void set_focus(bool focused) = 0;
  // Delivered from another thread, as a real push client does; returns once delivered.
  virtual void deliver_push_token(const std::string& token) = 0;
  virtual void deliver_push_message(const std::string& sender) = 0;
  virtual void set_pack_download_time(double seconds) = 0;
  virtual void fail_next_retrievals(const std::string& pack, int count) = 0;
  // The device's screen, in pixels (a window resized or a phone turned).
  virtual void set_screen_size(int width, int height) = 0;
  // Called before each frame: with the real pack delivery, waits until its transfer in work
  // has ended, so that a fetch takes no simulated time and the trace stays reproducible.
  virtual void settle_packs() = 0;
};

struct ProcessPlatform {
  engine::Platform platform;
  std::unique_ptr<ProcessControls> controls;
};

// The timing of the shipped media's clips: the game asks for level 1's files as
// "<media folder>/videos/…", and `content` knows them by the part below the folder.
std::function<std::optional<engine::VideoClip>(std::string_view url)> shipped_media_files(
    const Content& content, const std::string& media_folder);

ProcessPlatform make_process_platform(const PlatformSettings& settings, const Content& content,
                                      std::unique_ptr<engine::PreferenceStore> preferences,
                                      PlatformEvents events);

}  // namespace sim
