#pragma once

namespace engine {

// Screen-dimming timeout: a number of seconds, or one of these.
inline constexpr int kSleepNever = -1;
inline constexpr int kSleepSystemSetting = -2;

class Device {
 public:
  virtual ~Device() = default;
  virtual int screen_width() const = 0;   // pixels
  virtual int screen_height() const = 0;  // pixels
  virtual int sleep_timeout() const = 0;
  virtual void set_sleep_timeout(int timeout) = 0;
  virtual void vibrate() = 0;
  // Whether the platform reports more than one touch at a time. With it off only the
  // first touch (pointer 0) reaches the UI.
  virtual bool multi_touch() const = 0;
  virtual void set_multi_touch(bool on) = 0;
};

}  // namespace engine
