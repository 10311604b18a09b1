#pragma once

// Pictures in memory and the few shapes the sample content is drawn with. Clip frames are
// drawn straight into YUV 4:2:0 planes (what the encoder takes), button and map pictures
// into RGBA; both take the same colours and coverage masks.

#include <cstdint>
#include <vector>

namespace content {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

Rgb mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b
Rgb from_hsv(double hue_degrees, double saturation, double value);

// A coverage mask (0 … 255), as text is rendered into.
struct Mask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

// BT.601 limited-range YUV 4:2:0; width and height are even.
struct YuvFrame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> y, u, v;  // y: width × height; u, v: (width/2) × (height/2)

  YuvFrame() = default;
  YuvFrame(int w, int h);
  void vertical_gradient(Rgb top, Rgb bottom);
  void fill_rect(int x, int y, int w, int h, Rgb colour);
  // A disc of radius r centred at (cx, cy), anti-aliased at its rim.
  void fill_disc(double cx, double cy, double r, Rgb colour);
  // The mask with its top-left corner at (x, y), in `colour`.
  void blend_mask(const Mask& mask, int x, int y, Rgb colour);
};

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, row after row

  RgbaImage() = default;
  RgbaImage(int w, int h);
  void vertical_gradient(Rgb top, Rgb bottom);
  // A rounded rectangle, anti-aliased, blended over what is there; `opacity` 0 … 1.
  void fill_rounded_rect(double x, double y, double w, double h, double radius, Rgb colour,
                         double opacity = 1);
  void fill_disc(double cx, double cy, double r, Rgb colour);
  void blend_mask(const Mask& mask, int x, int y, Rgb colour);
};

}  // namespace content
