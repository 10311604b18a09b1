// Pictures written straight into a surface's pixels: every byte outside the written area
// (right of it, below it, past the end of the buffer) stays as it was, and the area shows
// the picture, at sizes equal to the surface's, larger and smaller, odd widths, heights
// and strides among them.

#include "backends/desktop/render/surface_picture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kUntouched = 0xAB;
// Bytes after the surface's last row: a write past its end lands here.
constexpr int kGuardBytes = 4096;

struct Case {
  std::string name;
  bool yuv;
  int picture_w, picture_h;
  int source_stride_pad;  // bytes beyond a row in the picture's planes
  int surface_w, surface_h;
  int pitch_pad;  // bytes beyond a row in the surface
  SDL_Rect area;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// A picture of one colour, YUV 4:2:0 or RGBA, with rows `pad` bytes longer than needed.
struct Picture {
  std::vector<std::uint8_t> planes[3];
  engine::VideoPicture picture;
  Picture(bool yuv, int width, int height, int pad) {
    picture.width = width;
    picture.height = height;
    if (yuv) {
      picture.format = engine::PictureFormat::Yuv420;
      const int chroma_w = (width + 1) / 2, chroma_h = (height + 1) / 2;
      const int strides[3] = {width + pad, chroma_w + pad, chroma_w + pad};
      const int heights[3] = {height, chroma_h, chroma_h};
      const std::uint8_t values[3] = {120, 90, 200};
      for (int i = 0; i < 3; ++i) {
        planes[i].assign(static_cast<std::size_t>(strides[i]) * heights[i], values[i]);
        picture.planes[i] = planes[i].data();
        picture.strides[i] = strides[i];
      }
    } else {
      const int stride = width * 4 + pad;
      planes[0].resize(static_cast<std::size_t>(stride) * height);
      for (std::size_t i = 0; i < planes[0].size(); ++i) {
        const std::uint8_t rgba[4] = {40, 160, 220, 255};
        planes[0][i] = rgba[i % 4];
      }
      picture.planes[0] = planes[0].data();
      picture.strides[0] = stride;
    }
  }
};

class SurfacePictureWrite : public testing::TestWithParam<Case> {};

TEST_P(SurfacePictureWrite, WritesOnlyInsideTheAreaAndFillsIt) {
  const Case& c = GetParam();
  Picture source(c.yuv, c.picture_w, c.picture_h, c.source_stride_pad);
  const int pitch = c.surface_w * 4 + c.pitch_pad;
  const std::size_t size = static_cast<std::size_t>(pitch) * c.surface_h;
  std::vector<std::uint8_t> pixels(size + kGuardBytes, kUntouched);
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), c.surface_w, c.surface_h, 32, pitch,
                                         SDL_PIXELFORMAT_XRGB8888),
      SDL_FreeSurface);
  ASSERT_TRUE(surface) << SDL_GetError();

  engine::desktop::SurfacePicture writer;
  ASSERT_TRUE(writer.write(source.picture, *surface, c.area));

  std::size_t outside_changed = 0, inside_untouched = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto y = static_cast<int>(i / static_cast<std::size_t>(pitch));
    const auto x_byte = static_cast<int>(i % static_cast<std::size_t>(pitch));
    const bool inside = i < size && y >= c.area.y && y < c.area.y + c.area.h &&
                        x_byte >= c.area.x * 4 && x_byte < (c.area.x + c.area.w) * 4;
    if (!inside && pixels[i] != kUntouched) ++outside_changed;
    // A written pixel's unused fourth byte may keep its value; its colour bytes may not.
    if (inside && x_byte % 4 != 3 && pixels[i] == kUntouched) ++inside_untouched;
  }
  EXPECT_EQ(outside_changed, 0u) << "bytes written outside the area";
  EXPECT_EQ(inside_untouched, 0u) << "bytes of the area left unwritten";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SurfacePictureWrite,
    testing::Values(
        Case{"Yuv1080x1920IntoAWindowOfItsSize",
             true,
             1080,
             1920,
             0,
             1080,
             1920,
             0,
             {0, 0, 1080, 1920}},
        Case{"Yuv1000x1778IntoAWindowOfItsSize",
             true,
             1000,
             1778,
             0,
             1000,
             1778,
             0,
             {0, 0, 1000, 1778}},
        Case{"YuvOddSizeUnscaled", true, 1081, 1921, 3, 1081, 1921, 0, {0, 0, 1081, 1921}},
        Case{"YuvNarrowerThanABlock", true, 10, 33, 1, 10, 33, 0, {0, 0, 10, 33}},
        Case{"YuvScaledUp", true, 540, 960, 0, 1080, 1920, 0, {0, 0, 1080, 1920}},
        Case{"YuvScaledDownIntoAPaddedPitch", true, 1080, 1920, 5, 270, 480, 12, {0, 0, 270, 480}},
        Case{"YuvUnscaledInTheMiddleOfALargerWindow",
             true,
             1084,
             700,
             0,
             1300,
             1000,
             0,
             {100, 150, 1084, 700}},
        Case{"YuvUnscaledAtTheBottomRightCorner",
             true,
             1084,
             700,
             0,
             1300,
             1000,
             0,
             {216, 300, 1084, 700}},
        Case{"RgbaUnscaledOddWidth", false, 1083, 401, 4, 1083, 401, 0, {0, 0, 1083, 401}},
        Case{"RgbaScaledIntoPart", false, 300, 300, 0, 720, 1280, 8, {11, 13, 517, 517}}),
    [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

TEST(SurfacePictureWrite, RefusesAnAreaOutsideTheSurfaceOrAPitchShorterThanARow) {
  Picture source(true, 64, 64, 0);
  std::vector<std::uint8_t> pixels(64 * 4 * 64, kUntouched);
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 64, 64, 32, 64 * 4,
                                         SDL_PIXELFORMAT_XRGB8888),
      SDL_FreeSurface);
  ASSERT_TRUE(surface);
  engine::desktop::SurfacePicture writer;
  for (SDL_Rect area : {SDL_Rect{1, 0, 64, 64}, SDL_Rect{0, 0, 64, 65}, SDL_Rect{-1, 0, 8, 8},
                        SDL_Rect{0, 0, 0, 8}}) {
    EXPECT_FALSE(writer.write(source.picture, *surface, area))
        << area.x << "," << area.y << " " << area.w << "x" << area.h;
  }
  surface->pitch = 64 * 4 - 4;  // a surface whose rows do not hold its width
  EXPECT_FALSE(writer.write(source.picture, *surface, {0, 0, 64, 64}));
  surface->pitch = 64 * 4;
  for (auto byte : pixels) ASSERT_EQ(byte, kUntouched);
}

}  // namespace
