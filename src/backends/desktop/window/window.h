#pragma once

// The game's window: an SDL window with its renderer, opened portrait (9:16, at most 90 %
// of the display's height unless a size is given), resizable and high-DPI aware.
//
// Input arrives through `pump`: the mouse (buttons, motion, wheel) and touch (fingers down,
// moving, up) as the engine's pointer events in drawable pixels (origin lower-left, y up,
// the engine's screen coordinates); keys and game controllers as navigation (arrows, Tab,
// Enter, Space, Escape; a controller's pad, left stick, A and B); focus changes; a request
// to close. F11 switches full screen and Escape leaves it (there Escape is not a Back).
// The drawable size is read each frame, so a resize, full screen or a move to a display
// of another density lays the screens out again with no event of its own.
//
// The software renderer draws into the window's own pixels (its surface), which the
// renderer may also write into directly; a resize gives the window new pixels, and
// `renew_surface` a renderer on them.
//
// Frame pacing: `pace` holds the loop to the display's refresh rate (or a lower target),
// for renderers without vertical sync (the software renderer); it never spins.

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "engine/ui/pointer.h"

namespace engine::desktop {

// Auto: a GPU renderer where there is a GPU, else the software renderer. Gpu: SDL's
// accelerated renderer whatever it runs on (a software rasteriser too), else software.
enum class RendererChoice { Auto, Software, Gpu };

struct WindowOptions {
  std::string title = "Glimmerfen";
  int width = 0;  // window size in screen units; 0 x 0: portrait at 90 % of the display
  int height = 0;
  bool fullscreen = false;
  RendererChoice renderer = RendererChoice::Auto;
};

// What happened since the last pump, in order.
struct WindowInput {
  std::vector<PointerEvent> pointers;
  std::vector<NavigationEvent> navigation;
  std::vector<bool> focus;  // each focus change
  bool close = false;       // the window was closed (or the process asked to quit)
};

class Window {
 public:
  // The window, or why there is none (no display, no renderer).
  static engine::Result<std::unique_ptr<Window>> open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl_window() const { return window_; }
  SDL_Renderer* sdl_renderer() const { return renderer_; }
  // The renderer in use ("software", "opengl", ...).
  std::string renderer_name() const;
  // Which renderer draws, and why when it was not SDL's first choice: for the player's log.
  const std::string& renderer_choice() const { return renderer_choice_; }
  bool software() const { return software_; }

  // The pixels the software renderer draws into; null with a GPU renderer. Valid until
  // `renew_surface`.
  SDL_Surface* frame_surface() const { return surface_; }
  // Whether the window's size has changed since the software renderer was made.
  bool surface_outdated() const;
  // Makes the software renderer again on the window's pixels at their new size; the old
  // renderer and its textures go, so whatever holds textures must let them go first.
  // An error, with no renderer until a later renewal succeeds, when the window has no
  // pixels to give.
  engine::Result<void> renew_surface();
  // Shows what was drawn.
  void present();

  // The drawable size in pixels: the device's screen.
  int drawable_width() const;
  int drawable_height() const;
  // The display's refresh rate in Hz (60 when it does not say).
  int refresh_rate() const;

  WindowInput pump();
  bool has_focus() const;
  bool fullscreen() const;
  void set_fullscreen(bool on);
  // Resizes the window (tools and tests).
  void resize(int width, int height);

  // Waits so that frames come no faster than `fps` (≤ 0: the display's rate) or the
  // display's refresh rate, whichever is lower.
  void pace(int fps);

 private:
  Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Surface* surface);
  // A window-pixel position as engine screen coordinates.
  Vec2 to_screen(float window_x, float window_y) const;
  void key(const SDL_KeyboardEvent& event, WindowInput& input);
  void controller(const SDL_Event& event, WindowInput& input);
  void pointer(const SDL_Event& event, WindowInput& input);

  // The game controllers plugged in, and where each one's left stick last pointed.
  struct Controller {
    SDL_GameController* handle = nullptr;
    SDL_JoystickID id = -1;
    int stick_x = 0, stick_y = 0;  // -1, 0, 1
  };
  std::vector<Controller> controllers_;
  int windowed_width_ = 0, windowed_height_ = 0;  // the size before full screen

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Surface* surface_;  // the window's pixels, with the software renderer
  bool software_;
  std::string renderer_choice_;
  std::chrono::steady_clock::time_point last_frame_;
  bool paced_once_ = false;
};

// Converts a point in window units (as SDL reports the mouse) to engine screen pixels for
// a window of `window_w` x `window_h` units whose drawable is `drawable_w` x `drawable_h`.
Vec2 window_to_screen(float x, float y, int window_w, int window_h, int drawable_w, int drawable_h);

}  // namespace engine::desktop
