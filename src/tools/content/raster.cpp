/*
 * Draws gradients, rectangles, discs and coverage masks into two kinds of picture. The round
 * shapes turn a pixel's signed distance from their edge into a coverage of 0 to 255, which then
 * serves as the alpha for blend. YuvFrame converts a shape's colour once and writes luma at full
 * size and chroma at half size, so its methods walk two grids; RgbaImage's shapes go through
 * blend_pixel. Shapes are clipped to the picture, and later ones paint over earlier ones.
 */
#include "tools/content/raster.h"

#include <algorithm>
#include <cmath>

namespace content {

namespace {

std::uint8_t clamp_byte(double v) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

struct Yuv {
  std::uint8_t y, u, v;
};

// The factors for u and for v sum to zero, so a grey leaves both at 128; white gives y = 16 +
// 0.859 * 255 = 235, black gives 16.
Yuv to_yuv(Rgb c) {
  double r = c.r, g = c.g, b = c.b;
  return {clamp_byte(16 + 0.257 * r + 0.504 * g + 0.098 * b),
          clamp_byte(128 - 0.148 * r - 0.291 * g + 0.439 * b),
          clamp_byte(128 + 0.439 * r - 0.368 * g - 0.071 * b)};
}

// Adding 127 rounds to nearest and keeps the ends exact: alpha 0 returns `under`, 255 returns
// `over`.
std::uint8_t blend(std::uint8_t under, std::uint8_t over, int alpha) {
  return static_cast<std::uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

// Coverage of a pixel centred at distance d from a shape's edge (negative inside).
int coverage(double d) {
  // An edge through the pixel's centre (d = 0) gives 128; half a pixel further in gives 255, half
  // a pixel further out 0.
  return static_cast<int>(std::clamp(0.5 - d, 0.0, 1.0) * 255 + 0.5);
}

}  // namespace

Rgb mix(Rgb a, Rgb b, double t) {
  return {clamp_byte(a.r + (b.r - a.r) * t), clamp_byte(a.g + (b.g - a.g) * t),
          clamp_byte(a.b + (b.b - a.b) * t)};
}

Rgb from_hsv(double hue, double s, double v) {
  // The second fmod brings a negative hue into range: -30 becomes 330.
  hue = std::fmod(std::fmod(hue, 360) + 360, 360);
  // Hue 30 with s = v = 1 gives c = 1, x = 0.5 and m = 0, hence (255, 128, 0).
  double c = v * s, x = c * (1 - std::fabs(std::fmod(hue / 60, 2) - 1)), m = v - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue / 60)) {
    case 0:
      r = c, g = x;
      break;
    case 1:
      r = x, g = c;
      break;
    case 2:
      g = c, b = x;
      break;
    case 3:
      g = x, b = c;
      break;
    case 4:
      r = x, b = c;
      break;
    default:
      r = c, b = x;
      break;
  }
  return {clamp_byte((r + m) * 255), clamp_byte((g + m) * 255), clamp_byte((b + m) * 255)};
}

YuvFrame::YuvFrame(int w, int h)
    : width(w),
      height(h),
      y(static_cast<std::size_t>(w) * h),
      u(static_cast<std::size_t>(w / 2) * (h / 2)),
      v(static_cast<std::size_t>(w / 2) * (h / 2)) {}

void YuvFrame::vertical_gradient(Rgb top, Rgb bottom) {
  for (int row = 0; row < height; ++row) {
    auto c = to_yuv(mix(top, bottom, height > 1 ? double(row) / (height - 1) : 0));
    std::fill_n(y.begin() + static_cast<std::ptrdiff_t>(row) * width, width, c.y);
    if (row % 2 == 0) {
      auto offset = static_cast<std::ptrdiff_t>(row / 2) * (width / 2);
      std::fill_n(u.begin() + offset, width / 2, c.u);
      std::fill_n(v.begin() + offset, width / 2, c.v);
    }
  }
}

void YuvFrame::fill_rect(int x, int top, int w, int h, Rgb colour) {
  auto c = to_yuv(colour);
  int x0 = std::max(x, 0), x1 = std::min(x + w, width);
  int y0 = std::max(top, 0), y1 = std::min(top + h, height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int row = y0; row < y1; ++row) {
    std::fill(y.begin() + row * width + x0, y.begin() + row * width + x1, c.y);
  }
  int half = width / 2;
  // Chroma bounds round outwards so that a one-row line keeps its colour: luma rows 4 to 5 give
  // chroma rows 2 to 3, where halving both ends would give none. A pixel just beside the rectangle
  // can take on its tint.
  for (int row = y0 / 2; row < (y1 + 1) / 2 && row < height / 2; ++row) {
    std::fill(u.begin() + row * half + x0 / 2, u.begin() + row * half + (x1 + 1) / 2, c.u);
    std::fill(v.begin() + row * half + x0 / 2, v.begin() + row * half + (x1 + 1) / 2, c.v);
  }
}

void YuvFrame::fill_disc(double cx, double cy, double r, Rgb colour) {
  auto c = to_yuv(colour);
  int x0 = std::max(0, static_cast<int>(cx - r - 1)),
      x1 = std::min(width, static_cast<int>(cx + r + 2));
  int y0 = std::max(0, static_cast<int>(cy - r - 1)),
      y1 = std::min(height, static_cast<int>(cy + r + 2));
  for (int row = y0; row < y1; ++row) {
    for (int col = x0; col < x1; ++col) {
      int a = coverage(std::hypot(col + 0.5 - cx, row + 0.5 - cy) - r);
      if (a == 0) continue;
      auto& p = y[static_cast<std::size_t>(row) * width + col];
      p = blend(p, c.y, a);
    }
  }
  int half = width / 2;
  for (int row = y0 / 2; row < std::min(height / 2, (y1 + 1) / 2); ++row) {
    for (int col = x0 / 2; col < std::min(half, (x1 + 1) / 2); ++col) {
      // A chroma sample spans luma columns 2 * col and 2 * col + 1, so its centre is at 2 * col +
      // 1 and the same distance test applies.
      int a = coverage(std::hypot(2 * col + 1 - cx, 2 * row + 1 - cy) - r);
      if (a == 0) continue;
      auto i = static_cast<std::size_t>(row) * half + col;
      u[i] = blend(u[i], c.u, a);
      v[i] = blend(v[i], c.v, a);
    }
  }
}

void YuvFrame::blend_mask(const Mask& mask, int x, int top, Rgb colour) {
  auto c = to_yuv(colour);
  for (int row = 0; row < mask.height; ++row) {
    int fy = top + row;
    if (fy < 0 || fy >= height) continue;
    for (int col = 0; col < mask.width; ++col) {
      int fx = x + col;
      if (fx < 0 || fx >= width) continue;
      int a = mask.alpha[static_cast<std::size_t>(row) * mask.width + col];
      if (a == 0) continue;
      auto& p = y[static_cast<std::size_t>(fy) * width + fx];
      p = blend(p, c.y, a);
      // Four luma pixels share one chroma sample; blending only at the even pixel applies the
      // colour once, not up to four times.
      if (fy % 2 == 0 && fx % 2 == 0) {
        auto i = static_cast<std::size_t>(fy / 2) * (width / 2) + fx / 2;
        u[i] = blend(u[i], c.u, a);
        v[i] = blend(v[i], c.v, a);
      }
    }
  }
}

RgbaImage::RgbaImage(int w, int h)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4) {}

void RgbaImage::vertical_gradient(Rgb top, Rgb bottom) {
  for (int row = 0; row < height; ++row) {
    auto c = mix(top, bottom, height > 1 ? double(row) / (height - 1) : 0);
    for (int col = 0; col < width; ++col) {
      auto* p = &pixels[(static_cast<std::size_t>(row) * width + col) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  }
}

namespace {

void blend_pixel(std::uint8_t* p, Rgb c, int a) {
  if (a <= 0) return;
  p[0] = blend(p[0], c.r, a);
  p[1] = blend(p[1], c.g, a);
  p[2] = blend(p[2], c.b, a);
  // Alpha grows by a share of what is still missing: 128 covered with 128 gives 128 + 128 * 127 /
  // 255 = 191.
  p[3] = static_cast<std::uint8_t>(std::min(255, p[3] + a * (255 - p[3]) / 255));
}

}  // namespace

void RgbaImage::fill_rounded_rect(double x, double top, double w, double h, double radius,
                                  Rgb colour, double opacity) {
  radius = std::min({radius, w / 2, h / 2});
  // hx and hy are the half sides of the inner rectangle whose corners are the centres of the
  // rounding. A 100 by 40 card with radius 30 is cut to radius 20, so hx is 30 and hy is 0.
  double cx = x + w / 2, cy = top + h / 2, hx = w / 2 - radius, hy = h / 2 - radius;
  for (int row = std::max(0, int(top) - 1); row < std::min(height, int(top + h) + 2); ++row) {
    for (int col = std::max(0, int(x) - 1); col < std::min(width, int(x + w) + 2); ++col) {
      // Distance beyond the inner rectangle, zero on an axis where the pixel lies within it, so
      // straight sides and corners share one formula.
      double dx = std::max(std::fabs(col + 0.5 - cx) - hx, 0.0);
      double dy = std::max(std::fabs(row + 0.5 - cy) - hy, 0.0);
      int a = static_cast<int>(coverage(std::hypot(dx, dy) - radius) * opacity);
      blend_pixel(&pixels[(static_cast<std::size_t>(row) * width + col) * 4], colour, a);
    }
  }
}

void RgbaImage::fill_disc(double cx, double cy, double r, Rgb colour) {
  for (int row = std::max(0, int(cy - r) - 1); row < std::min(height, int(cy + r) + 2); ++row) {
    for (int col = std::max(0, int(cx - r) - 1); col < std::min(width, int(cx + r) + 2); ++col) {
      blend_pixel(&pixels[(static_cast<std::size_t>(row) * width + col) * 4], colour,
                  coverage(std::hypot(col + 0.5 - cx, row + 0.5 - cy) - r));
    }
  }
}

void RgbaImage::blend_mask(const Mask& mask, int x, int top, Rgb colour) {
  for (int row = 0; row < mask.height; ++row) {
    int fy = top + row;
    if (fy < 0 || fy >= height) continue;
    for (int col = 0; col < mask.width; ++col) {
      int fx = x + col;
      if (fx < 0 || fx >= width) continue;
      blend_pixel(&pixels[(static_cast<std::size_t>(fy) * width + fx) * 4], colour,
                  mask.alpha[static_cast<std::size_t>(row) * mask.width + col]);
    }
  }
}

}  // namespace content
