#pragma once

// The web renderer: draws the UI model on the page's canvas with Canvas 2D, with the
// window build's looks (src/backends/desktop/render/): the same palette and shapes from
// the model's data (tints, state tints, corner radii, outlines, fills, rotations), texts
// in DejaVu Sans wrapped and shrunk to fit, pictures tinted, scroll views clipped, clip
// slots showing their player's <video> element, and the "Copied to the clipboard" notice.
//
// Implements: Renderer. It reads the model once a frame in the render phase and changes
// nothing. What an opaque full-screen item covers is not drawn. A shown clip slot without
// a picture draws a still frame naming its clip; `counters` says how often.

#include <cstdint>
#include <string>

#include "engine/renderer.h"

namespace engine {
class Image;
class RawImage;
class Text;
struct Rect;
struct Color;
}  // namespace engine

namespace engine::web {

class CanvasRenderer final : public Renderer {
 public:
  void render(const Engine& engine) override;

  // Shows `text` over the game for `seconds` of game time from the next frame.
  void show_notice(std::string text, double seconds = 2.5);

  struct Counters {
    std::uint64_t frames = 0;
    std::uint64_t blank_frames = 0;  // a shown clip slot had no picture
  };
  const Counters& counters() const { return counters_; }

 private:
  void draw_image(const Image& image, const Rect& rect, float scale, const Color& tint,
                  float rotation);
  // True when the slot showed a picture.
  bool draw_raw_image(const RawImage& raw, const Rect& rect, const Color& tint);
  void draw_still_frame(const Rect& rect, const std::string& name);
  void draw_text(const Text& text, const Rect& rect, float scale, const Color& tint);
  void draw_notice(double now, int width, int height);
  void draw_icon(const Image& image, const Rect& rect, const Color& tint, float rotation);

  std::string notice_;
  double notice_seconds_ = 0;
  double notice_until_ = -1;
  Counters counters_;
};

}  // namespace engine::web
