// The window's input as players give it: mouse motion and wheel, fingers, keys and game
// controllers, and full screen on F11 and off on Escape.

#include <SDL.h>

#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "game/scenes/ui_builder.h"
#include "window_fixture.h"

namespace desktop_test {
namespace {

using Nav = engine::NavigationEvent::Kind;
using Kind = engine::PointerEvent::Kind;

// Feeds made-up SDL events through the real event queue and checks what the window turns them
// into. Tests push events first, then call `window->pump()`, which returns the queued input as
// navigation and pointer lists in the order it was pushed. Size changes finish later than the key
// that asks for them, so a test waits for the new drawable before it draws a frame and reads
// pixels or layout.
class WindowInputTest : public WindowFixture {
 protected:
  // Only queues a key press for this window; nothing reacts until the next `pump()`. No matching
  // key-up is sent.
  void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window->sdl_window());
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }
  // Lets the X server carry out a size change, then reads the drawable.
  void wait_for_size(int width, int height) {
    for (int i = 0;
         i < 100 && (window->drawable_width() != width || window->drawable_height() != height);
         ++i) {
      SDL_Delay(10);
      window->pump();
    }
  }
};

TEST_F(WindowInputTest, KeysBecomeNavigationAndEscapeIsBackOutsideFullScreen) {
  open(270, 480);
  key(SDLK_DOWN);
  key(SDLK_RIGHT);
  key(SDLK_TAB);
  key(SDLK_TAB, KMOD_LSHIFT);
  key(SDLK_RETURN);
  key(SDLK_SPACE);
  key(SDLK_ESCAPE);
  // A letter key has no navigation meaning, so eight presses give seven events.
  key(SDLK_a);
  std::vector<Nav> got;
  for (const auto& event : window->pump().navigation) got.push_back(event.kind);
  EXPECT_EQ(got, (std::vector<Nav>{Nav::Down, Nav::Right, Nav::Next, Nav::Previous, Nav::Submit,
                                   Nav::Submit, Nav::Back}));
}

TEST_F(WindowInputTest, AControllersPadAAndBBecomeNavigation) {
  open(270, 480);
  for (Uint8 button :
       {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A,
        SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    event.cbutton.button = button;
    event.cbutton.state = SDL_PRESSED;
    SDL_PushEvent(&event);
  }
  std::vector<Nav> got;
  for (const auto& event : window->pump().navigation) got.push_back(event.kind);
  EXPECT_EQ(got, (std::vector<Nav>{Nav::Up, Nav::Right, Nav::Submit, Nav::Back}));
}

TEST_F(WindowInputTest, MotionWheelAndFingersBecomePointerEvents) {
  open(270, 480);
  const Uint32 id = SDL_GetWindowID(window->sdl_window());
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = id;
  motion.motion.x = 100;
  motion.motion.y = 80;
  SDL_PushEvent(&motion);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = id;
  wheel.wheel.y = -2;
  wheel.wheel.preciseY = -2;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&wheel);
  for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP}) {
    SDL_Event finger{};
    finger.type = type;
    finger.tfinger.windowID = id;
    finger.tfinger.x = 0.5f;
    // Finger positions are fractions of the window with y down, while pointer events are in pixels
    // with y up: 0.75 of 480 is 360 from the top, so 120 from the bottom, and 0.25 becomes 360.
    finger.tfinger.y = type == SDL_FINGERDOWN ? 0.75f : 0.25f;
    SDL_PushEvent(&finger);
  }
  auto pointers = window->pump().pointers;
  ASSERT_EQ(pointers.size(), 5u);
  EXPECT_EQ(pointers[0].kind, Kind::Move);
  EXPECT_FLOAT_EQ(pointers[0].position.x, 100);
  // The mouse is flipped the same way: 480 - 80 = 400.
  EXPECT_FLOAT_EQ(pointers[0].position.y, 400);
  EXPECT_EQ(pointers[1].kind, Kind::Scroll);
  EXPECT_FLOAT_EQ(pointers[1].scroll.y, -2);
  EXPECT_EQ(pointers[2].kind, Kind::Press);
  EXPECT_FLOAT_EQ(pointers[2].position.y, 120);
  EXPECT_EQ(pointers[3].kind, Kind::Move);
  EXPECT_FLOAT_EQ(pointers[3].position.y, 360);
  EXPECT_EQ(pointers[4].kind, Kind::Release);
}

TEST_F(WindowInputTest, TheFocusedButtonIsRingedOnceTheKeysGiveItTheFocus) {
  open(540, 960);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  auto& button =
      game::ui::button(engine(), "go", canvas, game::ui::at({0.5f, 0.5f}, {}, {400, 160}), "GO");
  // The button has a rectangle to read only after a frame has laid it out; this frame also gives
  // the unfocused colour to compare with.
  frame();
  auto rect = engine::screen_rect(button.game_object());
  ASSERT_TRUE(rect);
  // Just left of the button, half way up: the ring's place, window pixels (y down).
  const int x = static_cast<int>(rect->x) - 4;
  const int y = 960 - static_cast<int>(rect->center().y);
  const Pixel before = pixel(x, y);
  // Goes straight to the UI system, without the window's event queue.
  engine().ui().navigate({Nav::Next});
  frame();
  const Pixel ringed = pixel(x, y);
  EXPECT_GT(ringed.r, before.r + 100);
  EXPECT_GT(ringed.r, ringed.b + 100);  // amber
}

TEST_F(WindowInputTest, FullScreenOnF11AndBackToTheWindowOnEscape) {
  open(540, 960);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  auto& fill = game::ui::element(engine(), "fill", canvas, game::ui::stretch());
  game::ui::image(fill, {1, 1, 1, 1}, false);
  SDL_Rect display{};
  SDL_GetDisplayBounds(0, &display);

  key(SDLK_F11);
  window->pump();
  wait_for_size(display.w, display.h);
  EXPECT_TRUE(window->fullscreen());
  EXPECT_EQ(window->drawable_width(), display.w);
  frame();
  // White sums to 765 over three channels, so 700 allows a little rounding but no black bar.
  EXPECT_GT(pixel(display.w / 2, display.h - 2).brightness(), 700);  // drawn to the edge

  key(SDLK_ESCAPE);
  // Keeps this pump's result, because the waiting below would discard a Back event.
  auto input = window->pump();
  EXPECT_TRUE(input.navigation.empty());  // leaving full screen is not a Back
  wait_for_size(540, 960);
  EXPECT_FALSE(window->fullscreen());
  EXPECT_EQ(window->drawable_width(), 540);
  EXPECT_EQ(window->drawable_height(), 960);
  // The step inside lays the canvas out at the restored size, which the rectangle check below
  // relies on.
  frame();
  EXPECT_GT(pixel(538, 958).brightness(), 700);
  auto rect = engine::screen_rect(fill);
  ASSERT_TRUE(rect);
  EXPECT_FLOAT_EQ(rect->width, 540);
}

}  // namespace
}  // namespace desktop_test
