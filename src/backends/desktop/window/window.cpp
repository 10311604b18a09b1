#include "backends/desktop/window/window.h"

#include <algorithm>
#include <thread>

namespace engine::desktop {

namespace {

// The portrait size at 90 % of the usable display height, 9:16.
void default_size(int& width, int& height) {
  SDL_Rect usable{0, 0, 1280, 800};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  height = std::max(320, usable.h * 9 / 10);
  width = height * 9 / 16;
}

// A software renderer drawing into the window's pixels, or null (SDL says why).
SDL_Renderer* surface_renderer(SDL_Window* window, SDL_Surface*& surface) {
  surface = SDL_GetWindowSurface(window);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) surface = nullptr;
  if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  return renderer;
}

}  // namespace

Vec2 window_to_screen(float x, float y, int window_w, int window_h, int drawable_w,
                      int drawable_h) {
  float sx = window_w > 0 ? static_cast<float>(drawable_w) / window_w : 1;
  float sy = window_h > 0 ? static_cast<float>(drawable_h) / window_h : 1;
  return {x * sx, static_cast<float>(drawable_h) - y * sy};
}

engine::Result<std::unique_ptr<Window>> Window::open(const WindowOptions& options) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return Error{std::string("no display: ") + SDL_GetError()};
  }
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // the game asks for it to be kept off
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Pictures are drawn at the window's size, not theirs: smooth, not blocky.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  int width = options.width, height = options.height;
  if (width <= 0 || height <= 0) default_size(width, height);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window) return Error{std::string("cannot open a window: ") + SDL_GetError()};

  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;
  if (options.renderer == RendererChoice::Auto) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  }
  if (!renderer) {
    // The window's pixels in shared memory; without this SDL would put a GL renderer under
    // them (llvmpipe on a machine without a GPU: slower, and its pictures differ from
    // machine to machine).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = surface_renderer(window, surface);
  }
  if (!renderer) {
    Error error{std::string("cannot draw in the window: ") + SDL_GetError()};
    SDL_DestroyWindow(window);
    return error;
  }
  return std::unique_ptr<Window>(new Window(window, renderer, surface));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, SDL_Surface* surface)
    : window_(window), renderer_(renderer), surface_(surface), software_(surface != nullptr) {}

Window::~Window() {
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
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = surface_renderer(window_, surface_);
  if (renderer_) return {};
  return Error{std::string("cannot draw in the resized window: ") + SDL_GetError()};
}

void Window::present() {
  if (!renderer_) return;
  SDL_RenderPresent(renderer_);
  if (software_) SDL_UpdateWindowSurface(window_);
}

int Window::drawable_width() const {
  int w = 0, h = 0;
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
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        input.close = true;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input.focus.push_back(true);
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.focus.push_back(false);
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.close = true;
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_F11 && !event.key.repeat) set_fullscreen(!fullscreen());
        if (event.key.keysym.sym == SDLK_ESCAPE && fullscreen()) set_fullscreen(false);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches arrive as finger events; SDL's mouse copies of them are left out.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
          break;
        input.pointers.push_back(
            {event.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Press
                                               : PointerEvent::Kind::Release,
             to_screen(static_cast<float>(event.button.x), static_cast<float>(event.button.y)), 0});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP: {
        // Finger positions are 0..1 of the window; the first finger down is pointer 0.
        int w = drawable_width(), h = drawable_height();
        auto id = static_cast<int>(event.tfinger.fingerId % 10);
        input.pointers.push_back(
            {event.type == SDL_FINGERDOWN ? PointerEvent::Kind::Press : PointerEvent::Kind::Release,
             {event.tfinger.x * static_cast<float>(w),
              static_cast<float>(h) - event.tfinger.y * static_cast<float>(h)},
             id});
        break;
      }
      default:
        break;
    }
  }
  return input;
}

bool Window::has_focus() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool Window::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::set_fullscreen(bool on) {
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::resize(int width, int height) {
  SDL_SetWindowSize(window_, width, height);
}

void Window::pace(int fps) {
  int rate = refresh_rate();
  if (fps > 0) rate = std::min(rate, fps);
  auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / std::max(1, rate)));
  auto now = std::chrono::steady_clock::now();
  auto due = last_frame_ + period;
  if (paced_once_ && now < due) {
    std::this_thread::sleep_for(due - now);
    last_frame_ = due;
  } else {
    last_frame_ = now;  // a late frame starts the next period now rather than hurrying
  }
  paced_once_ = true;
}

}  // namespace engine::desktop
