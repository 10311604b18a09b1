#pragma once

// Headless application: frame pacing and focus as plain values, and a record of the links
// the game opened.
//
// Implements: Application. Does not implement: pacing (the simulated clock sets the frame
// rate; the values asked for are only kept) or opening links (they are recorded and
// reported to `on_open_url`). `set_has_focus` changes only what `has_focus` reports; to
// tell the components, post the change to the engine too (Engine::post_focus).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/application.h"

namespace engine::headless {

class HeadlessApplication final : public Application {
 public:
  explicit HeadlessApplication(std::string media_folder = {})
      : media_folder_(std::move(media_folder)) {}

  int target_frame_rate() const override { return target_frame_rate_; }
  void set_target_frame_rate(int fps) override { target_frame_rate_ = fps; }
  bool vsync() const override { return vsync_; }
  void set_vsync(bool on) override { vsync_ = on; }

  bool has_focus() const override { return has_focus_; }
  void set_has_focus(bool focused) { has_focus_ = focused; }

  void open_url(std::string_view url) override {
    opened_urls_.emplace_back(url);
    if (on_open_url) on_open_url(url);
  }
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }

  std::string media_folder() const override { return media_folder_; }
  void set_media_folder(std::string folder) { media_folder_ = std::move(folder); }

  // Called on each link opened, for a live trace.
  std::function<void(std::string_view url)> on_open_url;

 private:
  int target_frame_rate_ = -1;  // the platform's default
  bool vsync_ = true;
  bool has_focus_ = true;
  std::vector<std::string> opened_urls_;
  std::string media_folder_;
};

}  // namespace engine::headless
