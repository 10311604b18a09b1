#pragma once

namespace engine {

// Screen-dimming timeout: a number of seconds, or one of these.
inline constexpr int kSleepNever = -1;
inline constexpr int kSleepSystemSetting = -2;

// Pixels along each edge of the screen that the system covers or rounds off (a notch, a
// status bar, rounded corners): the UI keeps its controls out of them.
struct SafeAreaInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const SafeAreaInsets&, const SafeAreaInsets&) = default;
};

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
  // None on a desktop window; a phone reports its notch and bars.
  virtual SafeAreaInsets safe_area() const { return {}; }
};

}  // namespace engine
