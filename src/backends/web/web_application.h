#pragma once

// Web application and device: the page, its canvas and its visibility.
//
// Implements: Application (the page's visibility as the focus, the frame pacing values the
// game asks for, kept: frames come from requestAnimationFrame at the display's rate; links
// of the build's fixed list opened with window.open, any other refused with a log line;
// the shipped media folder beside the page) and Device (the canvas in device pixels as the
// screen, read on each call so a resize or a rotation is a new size at once; the browser's
// safe-area insets likewise; "never sleep" holds a Wake Lock while the page is shown, let
// go when the device goes; vibration with navigator.vibrate; the multi-touch switch the
// game sets, which the page's one-pointer input honours anyway).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/application.h"
#include "engine/platform/device.h"

namespace engine::web {

class WebApplication final : public Application {
 public:
  using LogFunction = std::function<void(std::string_view line)>;

  WebApplication(std::string media_folder, std::vector<std::string> allowed_links, LogFunction log);

  int target_frame_rate() const override { return target_frame_rate_; }
  void set_target_frame_rate(int fps) override { target_frame_rate_ = fps; }
  bool vsync() const override { return vsync_; }
  void set_vsync(bool on) override { vsync_ = on; }
  bool has_focus() const override { return has_focus_; }
  void set_has_focus(bool focused) { has_focus_ = focused; }
  void open_url(std::string_view url) override;
  std::string media_folder() const override { return media_folder_; }

  // Called with each link handed to the browser, for a trace.
  std::function<void(std::string_view url)> on_open_url;

 private:
  std::string media_folder_;
  std::vector<std::string> allowed_;
  LogFunction log_;
  int target_frame_rate_ = -1;
  bool vsync_ = true;
  bool has_focus_ = true;
};

class WebDevice final : public Device {
 public:
  WebDevice() = default;
  // The screen may sleep again once the game that kept it awake has ended.
  ~WebDevice() override;
  WebDevice(const WebDevice&) = delete;
  WebDevice& operator=(const WebDevice&) = delete;

  int screen_width() const override;
  int screen_height() const override;
  int sleep_timeout() const override { return sleep_timeout_; }
  void set_sleep_timeout(int timeout) override;
  void vibrate() override;
  bool multi_touch() const override { return multi_touch_; }
  void set_multi_touch(bool on) override { multi_touch_ = on; }
  SafeAreaInsets safe_area() const override;

  // Called on each vibration asked for, for a trace.
  std::function<void()> on_vibrate;

 private:
  int sleep_timeout_ = kSleepSystemSetting;
  bool multi_touch_ = true;
};

}  // namespace engine::web
