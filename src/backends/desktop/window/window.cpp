/*
 * Opens an SDL window, picks a GPU or software renderer for it, and turns SDL's events into the
 * engine's pointer, navigation and focus input. With the software renderer, drawing goes into the
 * window's own surface, which a resize makes stale: `surface_outdated` notices this and
 * `renew_surface` must then run before more drawing. `pump` drains the event queue and hands each
 * event to the key, controller or pointer handler, which append to one shared `WindowInput`.
 * `present` shows the finished frame and `pace` sleeps until the next one is due.
 */
#include "backends/desktop/window/window.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "backends/desktop/window/gpu_probe.h"

namespace engine::desktop {

namespace {

// The portrait size at 90 % of the usable display height, 9:16.
void default_size(int& width, int& height) {
  // The starting rectangle serves when neither query fills it in: a height of 800 gives 800 * 9 /
  // 10 = 720, and a width of 720 * 9 / 16 = 405. The height never goes below 320, which makes the
  // width at least 180.
  SDL_Rect usable{0, 0, 1280, 800};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  height = std::max(320, usable.h * 9 / 10);
  width = height * 9 / 16;
}

// A software renderer drawing into the window's pixels, or null (SDL says why).
SDL_Renderer* surface_renderer(SDL_Window* window, SDL_Surface*& surface) {
  // The surface belongs to the window and must not be freed here. It is reported as null whenever
  // there is no renderer, so that the two are set or missing together. The blend mode is a setting
  // of the renderer, so each new one needs it again.
  surface = SDL_GetWindowSurface(window);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) surface = nullptr;
  if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  return renderer;
}

}  // namespace

Vec2 window_to_screen(float x, float y, int window_w, int window_h, int drawable_w,
                      int drawable_h) {
  // The scale covers high-DPI displays, and the subtraction turns SDL's downward y into the
  // engine's upward one. In a 400 x 800 window with an 800 x 1600 drawable, (100, 200) becomes
  // (200, 1600 - 400) = (200, 1200). A size of zero or less gives a scale of 1 instead of a
  // division by zero.
  float sx = window_w > 0 ? static_cast<float>(drawable_w) / window_w : 1;
  float sy = window_h > 0 ? static_cast<float>(drawable_h) / window_h : 1;
  return {x * sx, static_cast<float>(drawable_h) - y * sy};
}

engine::Result<std::unique_ptr<Window>> Window::open(const WindowOptions& options) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return Error{std::string("no display: ") + SDL_GetError()};
  }
  // Controllers move the focus; without the subsystem the game runs on keys and the mouse.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // the game asks for it to be kept off
  // The click that gives the window its focus also arrives as a button press, instead of being
  // swallowed.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Pictures are drawn at the window's size, not theirs: smooth, not blocky.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  int width = options.width, height = options.height;
  // One missing dimension discards both: 500 x 0 opens at the default size, not 500 wide.
  if (width <= 0 || height <= 0) default_size(width, height);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // The desktop kind of full screen covers the display at its current mode instead of switching
  // the mode.
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window) return Error{std::string("cannot open a window: ") + SDL_GetError()};

  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;
  std::string choice;  // why the renderer in use was picked, when it was not the first
  const bool automatic = options.renderer == RendererChoice::Auto;
  // Only Auto looks for a device first; an explicit Gpu tries the accelerated renderer regardless.
  const bool gpu = options.renderer == RendererChoice::Gpu || (automatic && gpu_device_present());
  if (automatic && !gpu) choice = "the software renderer (the machine has no GPU device)";
  if (gpu) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    // `software_rasterizer` accepts a null renderer and returns an empty name, so a failed
    // creation passes through here to the fallback below. An explicit Gpu skips the test and keeps
    // a software rasteriser.
    if (const std::string rasterizer = automatic ? software_rasterizer(renderer) : std::string();
        !rasterizer.empty()) {
      // This renderer must go before the fallback asks for the window's surface, as SDL does not
      // allow a window to use both.
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      choice = "the software renderer (OpenGL here is " + rasterizer + ", a software rasteriser)";
    }
  }
  if (!renderer) {
    // The window's pixels in shared memory; without this SDL would put a GL renderer under
    // them (llvmpipe on a machine without a GPU: slower, and its pictures differ from
    // machine to machine).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = surface_renderer(window, surface);
  }
  if (!renderer) {
    // The message is taken before the window is destroyed, since later SDL calls may replace the
    // error text. No `Window` owns the SDL window yet, so it is destroyed by hand.
    Error error{std::string("cannot draw in the window: ") + SDL_GetError()};
    SDL_DestroyWindow(window);
    return error;
  }
  // From here the `Window` owns both the SDL window and the renderer. The constructor is private,
  // which rules out `std::make_unique`.
  auto made = std::unique_ptr<Window>(new Window(window, renderer, surface));
  // `choice` is also empty when an accelerated renderer could not be made; the log then gets just
  // the name of the renderer in use.
  made->renderer_choice_ = choice.empty() ? made->renderer_name() : choice;
  return made;
}

// `software_` is settled here once. It stays true when a failed renewal leaves `surface_` null,
// which is how `surface_outdated` knows to ask for another try.
Window::Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Surface* surface)
    : window_(window), renderer_(renderer), surface_(surface), software_(surface != nullptr) {}

Window::~Window() {
  // Controllers and the renderer are released before the window they were used with. The renderer
  // may be null after a failed renewal, and the surface goes with the window.
  for (const Controller& c : controllers_) SDL_GameControllerClose(c.handle);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
}

std::string Window::renderer_name() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "unknown";
  return info.name;
}

bool Window::surface_outdated() const {
  if (!software_) return false;
  if (!surface_) return true;  // the last renewal failed: try again
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return w != surface_->w || h != surface_->h;
}

engine::Result<void> Window::renew_surface() {
  // The old renderer points at the old surface, which is no longer valid after a resize, so it
  // goes before a new surface is requested. On failure both pointers end up null, and `present`
  // does nothing until a renewal succeeds.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = surface_renderer(window_, surface_);
  if (renderer_) return {};
  return Error{std::string("cannot draw in the resized window: ") + SDL_GetError()};
}

void Window::present() {
  if (!renderer_) return;
  SDL_RenderPresent(renderer_);
  // For a software renderer, the call above only finishes the drawing in the surface; this one
  // copies the surface to the screen.
  if (software_) SDL_UpdateWindowSurface(window_);
}

int Window::drawable_width() const {
  int w = 0, h = 0;
  // The window is asked, not the renderer: after a resize the software renderer still has the old
  // surface's size, and after a failed renewal there is no renderer to ask.
  if (software_) {
    SDL_GetWindowSizeInPixels(window_, &w, &h);
  } else {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  return w;
}

int Window::drawable_height() const {
  int w = 0, h = 0;
  if (software_) {
    SDL_GetWindowSizeInPixels(window_, &w, &h);
  } else {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  return h;
}

int Window::refresh_rate() const {
  SDL_DisplayMode mode{};
  // A negative index means SDL could not tell the display, so the first one is used. A rate of 0
  // means unspecified and falls through to 60.
  int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    return mode.refresh_rate;
  return 60;
}

Vec2 Window::to_screen(float x, float y) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  return window_to_screen(x, y, ww, wh, drawable_width(), drawable_height());
}

WindowInput Window::pump() {
  WindowInput input;
  SDL_Event event;
  // Empties the queue in one call. Order is kept within each list of `input`, not between the
  // lists. F11 and Escape may change full screen right here, so the drawable size can differ after
  // a pump.
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        input.close = true;
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            input.focus.push_back(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // A button held when the focus went will not see its release here.
            input.pointers.push_back({PointerEvent::Kind::Cancel, {}, 0});
            input.focus.push_back(false);
            break;
          case SDL_WINDOWEVENT_LEAVE:
            // Nothing is hovered once the mouse has left the window.
            input.pointers.push_back({PointerEvent::Kind::Move, {-1e6f, -1e6f}, 0});
            break;
          case SDL_WINDOWEVENT_CLOSE:
            input.close = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        key(event.key, input);
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERAXISMOTION:
        controller(event, input);
        break;
      default:
        pointer(event, input);
        break;
    }
  }
  return input;
}

void Window::pointer(const SDL_Event& event, WindowInput& input) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; SDL's mouse copies of them are left out.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
      input.pointers.push_back(
          {event.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Press
                                             : PointerEvent::Kind::Release,
           to_screen(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), 0});
      return;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      input.pointers.push_back(
          {PointerEvent::Kind::Move,
           to_screen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)), 0});
      return;
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
      // A flipped wheel reports reversed values, so they are negated back: a `preciseY` of 1.5
      // becomes -1.5.
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      int x = 0, y = 0;
      // The pointer position comes from SDL's mouse state, in window units, and goes through
      // `to_screen` as for the buttons.
      SDL_GetMouseState(&x, &y);
      PointerEvent wheel{PointerEvent::Kind::Scroll,
                         to_screen(static_cast<float>(x), static_cast<float>(y)), 0};
      wheel.scroll = {event.wheel.preciseX * flip, event.wheel.preciseY * flip};
      input.pointers.push_back(wheel);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0..1 of the window; the first finger down is pointer 0.
      int w = drawable_width(), h = drawable_height();
      auto id = static_cast<int>(event.tfinger.fingerId % 10);
      const auto kind = event.type == SDL_FINGERDOWN ? PointerEvent::Kind::Press
                        : event.type == SDL_FINGERUP ? PointerEvent::Kind::Release
                                                     : PointerEvent::Kind::Move;
      // Fractions scale straight to drawable pixels, without `to_screen`, and y is flipped: (0.25,
      // 0.25) on 800 x 1600 gives (200, 1200).
      input.pointers.push_back({kind,
                                {event.tfinger.x * static_cast<float>(w),
                                 static_cast<float>(h) - event.tfinger.y * static_cast<float>(h)},
                                id});
      return;
    }
    default:
      return;
  }
}

void Window::key(const SDL_KeyboardEvent& event, WindowInput& input) {
  using Kind = NavigationEvent::Kind;
  auto navigate = [&](Kind kind) { input.navigation.push_back({kind}); };
  // Arrows and Tab act on key repeats too, so holding one keeps moving the focus. Submit, Back and
  // F11 ignore repeats, so that one long press acts once.
  switch (event.keysym.sym) {
    case SDLK_F11:
      if (!event.repeat) set_fullscreen(!fullscreen());
      break;
    case SDLK_ESCAPE:
      // Without this, holding Escape in full screen would leave it on the first event and send a
      // Back on the next repeat.
      if (event.repeat) break;
      if (fullscreen()) {
        set_fullscreen(false);
      } else {
        navigate(Kind::Back);
      }
      break;
    case SDLK_AC_BACK:
      if (!event.repeat) navigate(Kind::Back);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
      if (!event.repeat) navigate(Kind::Submit);
      break;
    case SDLK_UP:
      navigate(Kind::Up);
      break;
    case SDLK_DOWN:
      navigate(Kind::Down);
      break;
    case SDLK_LEFT:
      navigate(Kind::Left);
      break;
    case SDLK_RIGHT:
      navigate(Kind::Right);
      break;
    case SDLK_TAB:
      navigate((event.keysym.mod & KMOD_SHIFT) ? Kind::Previous : Kind::Next);
      break;
    default:
      break;
  }
}

void Window::controller(const SDL_Event& event, WindowInput& input) {
  using Kind = NavigationEvent::Kind;
  auto navigate = [&](Kind kind) { input.navigation.push_back({kind}); };
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // In this event `which` is a device index, while the other controller events carry an
      // instance id. The instance id is therefore stored for matching them later. A controller
      // that fails to open is not listed.
      if (SDL_GameController* handle = SDL_GameControllerOpen(event.cdevice.which)) {
        controllers_.push_back(
            {handle, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle))});
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // The predicate closes the handle of the entry it removes, as `Controller` has no destructor
      // to do it.
      std::erase_if(controllers_, [&](const Controller& c) {
        if (c.id != event.cdevice.which) return false;
        SDL_GameControllerClose(c.handle);
        return true;
      });
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          navigate(Kind::Up);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          navigate(Kind::Down);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          navigate(Kind::Left);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          navigate(Kind::Right);
          break;
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_START:
          navigate(Kind::Submit);
          break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
          navigate(Kind::Back);
          break;
        default:
          break;
      }
      break;
    case SDL_CONTROLLERAXISMOTION: {
      const bool x = event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX;
      // Only the left stick navigates; other axes, such as the triggers, are dropped.
      if (!x && event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
      for (Controller& c : controllers_) {
        if (c.id != event.caxis.which) continue;
        // A push past half way moves the focus once; the stick must come back before the
        // next move (a quarter way, so that a stick resting near the edge does not repeat).
        int& held = x ? c.stick_x : c.stick_y;
        const int value = event.caxis.value;
        // Two thresholds keep a wavering stick from repeating. A value of 17000 sets `held` to 1
        // and moves once; 10000 leaves it held, so going back to 17000 does nothing; 8000 releases
        // it, and the next 17000 moves again.
        if (held != 0 && std::abs(value) < 8192) held = 0;
        if (held == 0 && std::abs(value) > 16384) {
          held = value > 0 ? 1 : -1;
          // SDL's stick y grows downward, so a positive value means Down.
          navigate(x ? (held > 0 ? Kind::Right : Kind::Left) : (held > 0 ? Kind::Down : Kind::Up));
        }
      }
      break;
    }
    default:
      break;
  }
}

bool Window::has_focus() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Window::fullscreen() const {
  // `SDL_WINDOW_FULLSCREEN_DESKTOP` includes this bit, so the test holds for the mode used here.
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::set_fullscreen(bool on) {
  // Returning early also protects the saved size: a second request for full screen would otherwise
  // store the display's size over it.
  if (on == fullscreen()) return;
  // A window opened in full screen never passes here, so its saved size stays 0 x 0 and the
  // restore below is skipped.
  if (on) SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Without a window manager (or with some) the window keeps the display's size when full
  // screen ends: it is given back the size it had.
  if (!on && windowed_width_ > 0 && windowed_height_ > 0)
    SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
}

void Window::resize(int width, int height) {
  SDL_SetWindowSize(window_, width, height);
}

void Window::pace(int fps) {
  int rate = refresh_rate();
  if (fps > 0) rate = std::min(rate, fps);
  // With `fps` 30 on a 60 Hz display the rate is 30 and the period about 33.3 ms. The floor of 1
  // keeps the division valid.
  auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / std::max(1, rate)));
  auto now = std::chrono::steady_clock::now();
  auto due = last_frame_ + period;
  // The first call has no earlier frame to measure from, so it only records the time.
  if (paced_once_ && now < due) {
    std::this_thread::sleep_for(due - now);
    // Storing the due time, not the wake-up time, keeps oversleeping from adding up: waking at 34
    // ms for a frame due at 33.3 still leaves the next one due at 66.7.
    last_frame_ = due;
  } else {
    last_frame_ = now;  // a late frame starts the next period now rather than hurrying
  }
  paced_once_ = true;
}

}  // namespace engine::desktop
