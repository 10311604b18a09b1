/*
 * Answers the game's device requests with SDL: the sleep timeout switches the screensaver, and the
 * first vibration looks for a rumble device that is then kept until destruction.
 */
#include "backends/desktop/platform/desktop_device.h"

#include <SDL.h>

namespace engine::desktop {

DesktopDevice::DesktopDevice(ScreenSize screen_size) : screen_size_(std::move(screen_size)) {}

DesktopDevice::~DesktopDevice() {
  if (haptic_) SDL_HapticClose(haptic_);
}

void DesktopDevice::set_sleep_timeout(int timeout) {
  sleep_timeout_ = timeout;
  if (timeout == kSleepNever) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

SDL_Haptic* DesktopDevice::haptic() {
  if (haptic_looked_) return haptic_;
  // Set before the search, so a search that finds nothing is not repeated on later vibrations.
  haptic_looked_ = true;
  if (!SDL_WasInit(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK) &&
      SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK) != 0)
    return nullptr;
  for (int i = 0; i < SDL_NumJoysticks() && !haptic_; ++i) {
    SDL_Joystick* joystick = SDL_JoystickOpen(i);
    if (!joystick) continue;
    if (SDL_JoystickIsHaptic(joystick) == 1) {
      haptic_ = SDL_HapticOpenFromJoystick(joystick);
      // A device that opens but cannot rumble is given up, and the loop tries the next joystick.
      if (haptic_ && SDL_HapticRumbleInit(haptic_) != 0) {
        SDL_HapticClose(haptic_);
        haptic_ = nullptr;
      }
    }
    // The joystick stays open when the haptic device was opened from it.
    if (!haptic_) SDL_JoystickClose(joystick);
  }
  return haptic_;
}

void DesktopDevice::vibrate() {
  if (on_vibrate) on_vibrate();
  // A phone's default vibration: about half a second.
  if (SDL_Haptic* device = haptic()) SDL_HapticRumblePlay(device, 0.75f, 500);
}

}  // namespace engine::desktop
