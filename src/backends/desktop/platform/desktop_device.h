#pragma once

// Desktop device: the window's drawable as the screen, the screensaver as the dimming
// timeout, a game controller's rumble as the vibration.
//
// Implements: Device. The screen size is read from `screen_size` on each call (the
// window's drawable size in pixels), so a resize is a new size at once. "Never sleep"
// keeps the screensaver off while the game runs. Vibrating rumbles the first game
// controller or joystick that can (SDL haptics), and does nothing on a machine without
// one. Multi-touch is the switch the game sets.

#include <functional>
#include <utility>

#include "engine/platform/device.h"

struct _SDL_Haptic;

namespace engine::desktop {

class DesktopDevice final : public Device {
 public:
  using ScreenSize = std::function<std::pair<int, int>()>;

  explicit DesktopDevice(ScreenSize screen_size);
  ~DesktopDevice() override;
  DesktopDevice(const DesktopDevice&) = delete;
  DesktopDevice& operator=(const DesktopDevice&) = delete;

  int screen_width() const override { return screen_size_().first; }
  int screen_height() const override { return screen_size_().second; }
  int sleep_timeout() const override { return sleep_timeout_; }
  void set_sleep_timeout(int timeout) override;
  void vibrate() override;
  bool multi_touch() const override { return multi_touch_; }
  void set_multi_touch(bool on) override { multi_touch_ = on; }

  // Called on each vibration asked for, for a live trace.
  std::function<void()> on_vibrate;

 private:
  // The rumble device, opened on the first vibration; null when there is none.
  _SDL_Haptic* haptic();

  ScreenSize screen_size_;
  int sleep_timeout_ = kSleepSystemSetting;
  bool multi_touch_ = true;
  _SDL_Haptic* haptic_ = nullptr;
  bool haptic_looked_ = false;
};

}  // namespace engine::desktop
