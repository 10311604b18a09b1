#pragma once

// Headless device: a screen of a set size, the dimming timeout and multi-touch switch the
// game asked for, and a count of vibrations.
//
// Implements: Device. Does not implement: any hardware; a vibration is only counted and
// reported to `on_vibrate`.

#include <functional>

#include "engine/platform/device.h"

namespace engine::headless {

class HeadlessDevice final : public Device {
 public:
  HeadlessDevice(int screen_width, int screen_height)
      : width_(screen_width), height_(screen_height) {}

  int screen_width() const override { return width_; }
  int screen_height() const override { return height_; }
  void set_screen_size(int width, int height) {
    width_ = width;
    height_ = height;
  }

  int sleep_timeout() const override { return sleep_timeout_; }
  void set_sleep_timeout(int timeout) override { sleep_timeout_ = timeout; }

  void vibrate() override {
    ++vibrations_;
    if (on_vibrate) on_vibrate();
  }
  int vibrations() const { return vibrations_; }

  // A phone's notch and bars, as a test or a script sets them.
  SafeAreaInsets safe_area() const override { return safe_area_; }
  void set_safe_area(SafeAreaInsets insets) { safe_area_ = insets; }

  bool multi_touch() const override { return multi_touch_; }
  void set_multi_touch(bool on) override { multi_touch_ = on; }

  // Called on each vibration, for a live trace.
  std::function<void()> on_vibrate;

 private:
  int width_;
  int height_;
  int sleep_timeout_ = kSleepSystemSetting;
  SafeAreaInsets safe_area_;
  int vibrations_ = 0;
  bool multi_touch_ = true;
};

}  // namespace engine::headless
