#pragma once

// Desktop application: the window's focus, frame pacing values and links.
//
// Implements: Application. Focus is what the window's focus events last said
// (`set_has_focus`; post the change to the engine too). The frame rate and vertical sync
// the game asks for are kept and read by the window loop as an upper bound: it presents at
// the display's refresh rate and never spins. Links open with the system's handler
// (SDL_OpenURL), and only links of the build's fixed list; any other is refused with a
// log line.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/application.h"

namespace engine::desktop {

class DesktopApplication final : public Application {
 public:
  using Opener = std::function<bool(const std::string& url)>;  // true when opened
  using LogFunction = std::function<void(std::string_view line)>;

  // `opener` defaults to SDL_OpenURL.
  DesktopApplication(std::string media_folder, std::vector<std::string> allowed_links,
                     LogFunction log = {}, Opener opener = {});

  int target_frame_rate() const override { return target_frame_rate_; }
  void set_target_frame_rate(int fps) override { target_frame_rate_ = fps; }
  bool vsync() const override { return vsync_; }
  void set_vsync(bool on) override { vsync_ = on; }
  bool has_focus() const override { return has_focus_; }
  void set_has_focus(bool focused) { has_focus_ = focused; }
  void open_url(std::string_view url) override;
  std::string media_folder() const override { return media_folder_; }

  // Called with each link handed to the system, for a live trace.
  std::function<void(std::string_view url)> on_open_url;

 private:
  std::string media_folder_;
  std::vector<std::string> allowed_;
  LogFunction log_;
  Opener opener_;
  int target_frame_rate_ = -1;
  bool vsync_ = true;
  bool has_focus_ = true;
};

}  // namespace engine::desktop
