// The window's renderer on a real (software) window: letterboxing, the blank-frame
// counter, button states, and pointer input reaching the button under it after a resize.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/render_texture.h"
#include "engine/media/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/layout.h"
#include "engine/ui/raw_image.h"
#include "game/scenes/ui_builder.h"
#include "window_fixture.h"

namespace desktop_test {
namespace {

using engine::Color;

// A picture of one colour, `width` x `height`.
struct SolidPicture {
  std::vector<std::uint8_t> bytes;
  engine::VideoPicture picture;
  SolidPicture(int width, int height, std::array<std::uint8_t, 4> rgba) {
    // Four bytes a pixel with no row padding, so 90 x 160 takes 57,600 bytes. All are appended
    // before data() is taken, since growth can move the buffer.
    for (int i = 0; i < width * height; ++i) bytes.insert(bytes.end(), rgba.begin(), rgba.end());
    picture = engine::rgba_picture(width, height, bytes.data());
  }
};

// A YUV 4:2:0 picture of one colour.
struct YuvPicture {
  // The order of these members matters: v takes its length from u.size(), so u has to be
  // initialised first.
  std::vector<std::uint8_t> y, u, v;
  engine::VideoPicture picture;
  // Chroma planes have half the width and height, rounded up so that an odd edge is still covered.
  // A 64 x 112 picture has 7,168 luma bytes and 32 x 56 = 1,792 in each chroma plane.
  YuvPicture(int width, int height, std::array<std::uint8_t, 3> yuv)
      : y(static_cast<std::size_t>(width) * height, yuv[0]),
        u(static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2), yuv[1]),
        v(u.size(), yuv[2]) {
    picture.format = engine::PictureFormat::Yuv420;
    picture.width = width;
    picture.height = height;
    // These point into this object's own vectors, so it must outlive every use of `picture`, and a
    // copy would still point at the original's bytes.
    picture.planes = {y.data(), u.data(), v.data()};
    picture.strides = {width, (width + 1) / 2, (width + 1) / 2};
  }
};

// The colour of limited-range YUV under the BT.601 matrix (SDL's, and the content's).
Pixel expected_rgb(std::array<std::uint8_t, 3> yuv) {
  // For {81, 90, 240}, y is 75.66, u is -38 and v is 112. Red comes to 254.4, green to -0.5 and
  // blue to -1.0, which clamp and round to {254, 0, 0}.
  const double y = 1.164 * (yuv[0] - 16), u = yuv[1] - 128.0, v = yuv[2] - 128.0;
  auto clamp = [](double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 255.0))); };
  return {clamp(y + 1.596 * v), clamp(y - 0.392 * u - 0.813 * v), clamp(y + 2.017 * u)};
}

// Allows 4 steps a channel, as conversion and scaling may round differently from the formula;
// `what` names the failing case.
void expect_near(const Pixel& got, const Pixel& want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 4) << what;
  EXPECT_NEAR(got.g, want.g, 4) << what;
  EXPECT_NEAR(got.b, want.b, 4) << what;
}

class RendererTest : public WindowFixture {};

// A clip filling the window is written straight into the software renderer's pixels; a
// smaller one over it goes through a texture. Both show the picture's colours, whether
// the picture is scaled up or down.
TEST_F(RendererTest, ClipsWrittenIntoTheWindowAndThroughATextureShowTheSameColours) {
  open(270, 480);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  auto& full = game::ui::element(engine(), "full", canvas, game::ui::stretch());
  // Anchored a quarter of the way up, so its centre is 120 pixels from the bottom of the 480-pixel
  // window, which is row 360 from the top. It is created after `full` and lies over it.
  auto& inset =
      game::ui::element(engine(), "inset", canvas, game::ui::at({0.5f, 0.25f}, {}, {400, 400}));
  auto full_texture = std::make_shared<engine::RenderTexture>(1080, 1920);
  auto inset_texture = std::make_shared<engine::RenderTexture>(1080, 1920);
  full.add_component<engine::RawImage>().set_texture(full_texture);
  inset.add_component<engine::RawImage>().set_texture(inset_texture);

  struct Case {
    std::array<std::uint8_t, 3> yuv;
    int width, height;
  };
  // The 64 x 112 pictures are enlarged to fill 270 x 480 and the 720 x 1280 ones reduced.
  const Case cases[] = {
      {{81, 90, 240}, 64, 112},   {{145, 54, 34}, 64, 112},   {{180, 128, 128}, 64, 112},
      {{81, 90, 240}, 720, 1280}, {{145, 54, 34}, 720, 1280}, {{41, 240, 110}, 720, 1280},
  };
  for (const Case& c : cases) {
    const std::string what = "YUV " + std::to_string(c.yuv[0]) + "," + std::to_string(c.yuv[1]) +
                             "," + std::to_string(c.yuv[2]) + " at " + std::to_string(c.height) +
                             " lines";
    YuvPicture picture(c.width, c.height, c.yuv);
    full_texture->write(picture.picture);
    inset_texture->write(picture.picture);
    frame();
    // Two uploads but one direct write: the full-window clip took the direct path and the inset
    // the texture path. Without this check, equal colours could come from a single path.
    EXPECT_EQ(renderer->counters().last.written, 1) << what;
    EXPECT_EQ(renderer->counters().last.uploads, 2) << what;
    const Pixel want = expected_rgb(c.yuv);
    // Row 60 is well above the inset, so it shows the full clip; row 360 is the inset's centre.
    expect_near(pixel(135, 60), want, what + ", written into the window");
    expect_near(pixel(135, 360), want, what + ", through a texture");
  }

  // A resize gives the window new pixels: the picture fills them, and the textures made
  // again on the new renderer still draw.
  window->resize(360, 640);
  settle();
  frame();
  ASSERT_EQ(window->drawable_width(), 360);
  // Nothing is written after the resize, so the last case's picture has to have been kept.
  const Pixel want = expected_rgb(cases[5].yuv);
  // This point lies outside the old 270 x 480 area, so only a picture stretched to the new size
  // reaches it.
  expect_near(pixel(355, 635), want, "after a resize, written into the window");
  // The inset's centre has moved with its anchor, to half of 360 and three quarters of the way
  // down 640.
  expect_near(pixel(180, 480), want, "after a resize, through a texture");
}

TEST_F(RendererTest, PictureKeepsItsShapeInALandscapeWindow) {
  open(960, 540);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  auto& slot = game::ui::element(engine(), "slot", canvas, game::ui::stretch());
  auto texture = std::make_shared<engine::RenderTexture>(1080, 1920);
  SolidPicture red(90, 160, {230, 20, 20, 255});
  texture->write(red.picture);
  slot.add_component<engine::RawImage>().set_texture(texture);
  frame();

  // 9:16 in 960 x 540: a 304-pixel-wide picture in the middle, black bars either side.
  EXPECT_LT(pixel(20, 270).brightness(), 10);
  EXPECT_LT(pixel(940, 270).brightness(), 10);
  Pixel centre = pixel(480, 270);
  EXPECT_GT(centre.r, 200);
  EXPECT_LT(centre.g, 40);
  // The picture's left edge is at about 480 - 152 = 328. Column 340 is therefore inside it and
  // column 310 in the bar, which catches a picture that is too narrow or too wide.
  EXPECT_GT(pixel(480 - 140, 270).r, 200);
  EXPECT_LT(pixel(480 - 170, 270).brightness(), 10);
}

TEST_F(RendererTest, ShownClipSlotWithoutAPictureCountsAsABlankFrame) {
  open(270, 480);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  auto& slot = game::ui::element(engine(), "slot", canvas, game::ui::stretch());
  auto texture = std::make_shared<engine::RenderTexture>(1080, 1920);
  // The player's target is the same texture the image shows, which makes this a clip slot; nothing
  // has been written to it yet.
  slot.add_component<engine::VideoPlayer>().target_texture = texture;
  auto& display = slot.add_component<engine::RawImage>();
  display.set_texture(texture);

  frame();
  EXPECT_EQ(renderer->counters().last.clip_slots, 1);
  EXPECT_EQ(renderer->counters().last.blank_clip_slots, 1);
  // `last` describes the latest frame, while this count and `frames` run on, which is why it is
  // still 1 after the third frame.
  EXPECT_EQ(renderer->counters().blank_frames, 1);

  SolidPicture green(9, 16, {20, 200, 40, 255});
  texture->write(green.picture);
  frame();
  EXPECT_EQ(renderer->counters().last.blank_clip_slots, 0);
  EXPECT_EQ(renderer->counters().last.uploads, 1);
  EXPECT_GT(pixel(135, 240).g, 150);

  // A slot that is not shown (its display off) is no blank frame.
  display.set_enabled(false);
  // With the picture released as well, the switched-off display is what keeps this frame from
  // counting as blank.
  texture->release();
  frame();
  EXPECT_EQ(renderer->counters().last.clip_slots, 0);
  EXPECT_EQ(renderer->counters().blank_frames, 1);
  EXPECT_EQ(renderer->counters().frames, 3);
}

TEST_F(RendererTest, PressedAndNotInteractableButtonsDrawInTheirStateTints) {
  open(540, 960);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  auto& button =
      game::ui::button(engine(), "ok", canvas, game::ui::at({0.5f, 0.5f}, {}, {600, 300}), "");
  frame();
  const Pixel normal = pixel(270, 480);
  // Taken after a frame has been run, so the rectangle reflects the window's size.
  auto centre = engine::screen_rect(button.game_object())->center();

  engine().post_pointer({engine::PointerEvent::Kind::Press, centre, 0});
  frame();
  const Pixel pressed = pixel(270, 480);
  // Brightness adds three channels, so 60 is a drop of about 20 in each.
  EXPECT_LT(pressed.brightness(), normal.brightness() - 60);

  // Released in the far corner, so the press ends away from the button before it is disabled.
  engine().post_pointer({engine::PointerEvent::Kind::Release, {1, 1}, 0});
  button.set_interactable(false);
  frame();
  const Pixel disabled = pixel(270, 480);
  EXPECT_LT(disabled.brightness(), pressed.brightness());
  EXPECT_GT(disabled.brightness(), 0);
}

// An icon is drawn as its shape in the image's colour: the tick's stroke is coloured, the
// corner of its box and the settings gear's hole are not.
TEST_F(RendererTest, IconsDrawTheirShapeInTheImagesColour) {
  open(540, 960);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  game::ui::image(game::ui::element(engine(), "back", canvas, game::ui::stretch()), Color::black(),
                  false);
  auto& tick =
      game::ui::icon(engine(), "tick", canvas, game::ui::at({0.5f, 0.5f}, {0, 400}, {600, 600}),
                     engine::Icon::Tick, {1, 0, 0, 1});
  auto& gear =
      game::ui::icon(engine(), "gear", canvas, game::ui::at({0.5f, 0.5f}, {0, -400}, {600, 600}),
                     engine::Icon::Settings, {0, 1, 0, 1});
  frame();
  // Canvas units are half pixels here: the tick's box is 300 px square around (270, 280).
  const auto box_point = [](float cx, float cy, float u, float v) {
    return std::array<int, 2>{static_cast<int>(cx - 150 + u * 300),
                              static_cast<int>(cy - 150 + v * 300)};
  };
  auto [tx, ty] = box_point(270, 280, 0.41f, 0.75f);  // the tick's elbow
  EXPECT_GT(pixel(tx, ty).r, 200);
  auto [cx, cy] = box_point(270, 280, 0.05f, 0.05f);
  EXPECT_LT(pixel(cx, cy).brightness(), 10);
  auto [gx, gy] = box_point(270, 680, 0.5f, 0.5f);  // the gear's hole
  EXPECT_LT(pixel(gx, gy).brightness(), 10);
  auto [rx, ry] = box_point(270, 680, 0.5f, 0.28f);  // its rim
  EXPECT_GT(pixel(rx, ry).g, 200);
  tick.set_icon(engine::Icon::None);  // a plain image again: its whole rectangle
  gear.set_color({0, 0, 0, 0});
  frame();
  EXPECT_GT(pixel(cx, cy).r, 200);
}

// The share's notice shows over the screen it was given on and ends when a popup's dimming
// comes up over it, instead of shining through the popup's backdrop.
class NoticeWindow : public RendererTest,
                     public ::testing::WithParamInterface<std::array<int, 2>> {};

TEST_P(NoticeWindow, TheNoticeEndsUnderAPopupsDimming) {
  open(GetParam()[0], GetParam()[1]);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  game::ui::image(game::ui::element(engine(), "back", canvas, game::ui::stretch()), Color::black(),
                  false);
  auto& popup = game::ui::popup(engine(), "popup", canvas, "Locked");
  renderer->show_notice("Copied to the clipboard");
  frame();
  EXPECT_EQ(renderer->notice(), "Copied to the clipboard");
  popup.set_active(true);
  frame();
  EXPECT_EQ(renderer->notice(), "");
}

// In a landscape window the screens are a portrait column: its dimming counts as well.
INSTANTIATE_TEST_SUITE_P(Windows, NoticeWindow,
                         ::testing::Values(std::array<int, 2>{540, 960},
                                           std::array<int, 2>{1280, 720}),
                         [](const auto& test) {
                           return std::to_string(test.param[0]) + "x" +
                                  std::to_string(test.param[1]);
                         });

TEST_F(RendererTest, PointerAtAButtonsCentreReachesItAfterAResize) {
  open(540, 960);
  window->resize(900, 600);
  settle();
  // The coordinates below depend on the new size, so stop here if the resize has not arrived.
  ASSERT_EQ(window->drawable_width(), 900);
  auto& canvas = game::ui::canvas(engine(), "canvas", 0);
  int clicks = 0;
  // Placed off centre on purpose: with y left unflipped, or the old size still in use, the pointer
  // would miss it.
  auto& button =
      game::ui::button(engine(), "go", canvas, game::ui::at({0.25f, 0.75f}, {}, {240, 160}), "GO",
                       [&clicks] { ++clicks; });
  frame();  // the canvas takes the new screen size
  auto rect = engine::screen_rect(button.game_object());
  ASSERT_TRUE(rect);
  // Window pixels, y down, as SDL reports a mouse.
  int x = static_cast<int>(rect->center().x);
  // Screen rectangles count y upwards from the bottom and SDL counts down from the top, so the
  // centre is flipped before it is posted as a mouse event.
  int y = window->drawable_height() - static_cast<int>(rect->center().y);
  // Both events are queued before one pump, so a single frame sees the whole click. They are
  // pushed after settle(), which pumps the window and throws the result away.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = SDL_GetWindowID(window->sdl_window());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
  // The fixture does not connect window input to the engine, so the test passes the converted
  // pointers on itself.
  for (const auto& pointer : window->pump().pointers) engine().post_pointer(pointer);
  frame();
  EXPECT_EQ(clicks, 1);
}

TEST(WindowInput, WindowPixelsBecomeScreenPixelsFromTheBottomLeft) {
  struct Case {
    float x, y;
    int ww, wh, dw, dh;
    engine::Vec2 want;
  };
  // The y flip happens in window pixels and the result is then scaled. In the last case 960 - 900
  // = 60 from the bottom, and doubling gives {200, 120}. The top edge maps to the full height,
  // 960, not 959.
  const Case cases[] = {
      {0, 0, 540, 960, 540, 960, {0, 960}},
      {100, 900, 540, 960, 540, 960, {100, 60}},
      {100, 900, 540, 960, 1080, 1920, {200, 120}},  // a high-DPI drawable of twice the size
  };
  for (const auto& c : cases) {
    auto got = engine::desktop::window_to_screen(c.x, c.y, c.ww, c.wh, c.dw, c.dh);
    EXPECT_FLOAT_EQ(got.x, c.want.x);
    EXPECT_FLOAT_EQ(got.y, c.want.y);
  }
}

}  // namespace
}  // namespace desktop_test
