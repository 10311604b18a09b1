#pragma once

// The window's renderer: draws the engine's UI model on an SDL renderer as a phone shows
// it, once a frame in the engine's render phase, and presents it.
//
// Implements: canvases by sort order, each laid out by its scaler (the layout's screen
// rectangles are drawable pixels, y up); images with tint, sprite (PNG), fill amount
// (horizontal, vertical, radial) and the image's corner radius and outline; the images'
// vector icons; raw images
// with their render texture's picture, letterboxed to keep its shape; texts (DejaVu Sans,
// wrapped and aligned in their rectangle); scroll views clipped to their viewport; the
// rotation of rotated images; buttons tinted by state (pressed, not interactable) with
// the button's own state tints (highlighted when hovered or focused); a ring around the
// focused button while a tap could reach it. A notice of the platform's own (the share's "Copied to
// the clipboard") is drawn over everything for a few seconds. Does not implement: masks other than
// scroll viewports, rotation of texts and raw images.
//
// A clip slot (a raw image whose object has a video player drawing into the image's render
// texture) shows its player's own picture, in a streaming texture per player made when
// the player first appears; without one, the render texture's picture. Until a video
// backend writes pictures, a shown clip slot draws a still frame naming its clip. Either
// way, a frame in which a shown clip slot has no picture counts as a blank frame.
//
// Items under an opaque item that covers the whole window are not drawn (nor their
// pictures uploaded): the clip behind the one on top during a hand-over, the background
// behind a clip. With the software renderer, such a clip at the bottom of what is drawn
// is written straight into the window's pixels (no texture). Drawing only reads the
// model; it never changes it.
//
// With the software renderer a resize gives the window new pixels: the renderer lets its
// textures go and makes them again as they are drawn.
//
// The notice ends when a popup's dimming (a translucent plain image the screen's height)
// comes up: it belongs to the screen it was given on, and never shines through a popup's
// backdrop.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "backends/desktop/render/picture_cache.h"
#include "backends/desktop/render/shapes.h"
#include "backends/desktop/render/surface_picture.h"
#include "backends/desktop/render/text_cache.h"
#include "backends/desktop/window/window.h"
#include "engine/math.h"
#include "engine/renderer.h"
#include "engine/result.h"
#include "engine/ui/ui_system.h"

namespace engine {
class Graphic;
class Image;
class RawImage;
class Text;
class VideoPlayer;
}  // namespace engine

namespace engine::desktop {

// What one frame drew.
struct DrawCounts {
  int canvases = 0;
  int images = 0;
  int raw_images = 0;
  int texts = 0;
  int clip_slots = 0;        // shown clip slots
  int blank_clip_slots = 0;  // of those, the ones with no picture
  int uploads = 0;           // video pictures uploaded (or written)
  int written = 0;           // of those, written straight into the window's pixels
  int hidden = 0;            // items left out under an opaque full-screen one
};

// Since the renderer was made.
struct FrameCounters {
  std::int64_t frames = 0;
  std::int64_t blank_frames = 0;  // frames with at least one blank clip slot
  DrawCounts last;
};

struct RendererOptions {
  std::string font_dir;  // DejaVuSans.ttf, DejaVuSans-Bold.ttf
  std::function<void(std::string_view line)> log;
};

class WindowRenderer final : public Renderer {
 public:
  explicit WindowRenderer(Window& window, RendererOptions options = {});
  ~WindowRenderer() override;

  // Draws the frame, runs `before_present` (the picture is complete and can be read),
  // then presents.
  void render(const Engine& engine) override;
  // Draws the frame without presenting it (benchmarks, screenshots of a given state).
  void draw(const Engine& engine);
  void present();

  // Shows `text` over the game for `seconds` of the engine's time from the next frame.
  void show_notice(std::string text, double seconds = 2.5);
  const std::string& notice() const { return notice_; }

  const FrameCounters& counters() const { return counters_; }
  // The players whose own pictures the last frame drew (into the window or as a texture).
  const std::unordered_set<const VideoPlayer*>& drawn_players() const { return drawn_players_; }

  // Writes the drawn picture (before presenting) to a PNG file.
  Result<void> save_png(const std::string& path) const;

  std::function<void()> before_present;

 private:
  struct ItemState;
  void make_caches();
  // Follows a new window size (the software renderer's new pixels); false when there is
  // nothing to draw into.
  bool follow_window_size();
  // Shown clip slots, and those of them with no picture.
  static DrawCounts count_clip_slots(const std::vector<UiDrawItem>& items);
  // One item of the draw list; `bottom`: nothing visible lies under it.
  void draw_item(const UiDrawItem& item, const UiSystem& ui, bool bottom, DrawCounts& counts);
  // An image: its icon, else its sprite, else the named card of a missing sprite, else its
  // shape (rectangle, rounded, ring, radial fill).
  void draw_image(const Image& image, const SDL_FRect& rect, float units_to_pixels, Color tint,
                  float rotation);
  void draw_sprite(const Image& image, const Picture& picture, const SDL_FRect& rect, Color tint,
                   float rotation);
  void draw_missing_sprite(const Image& image, const SDL_FRect& rect, float units_to_pixels,
                           Color tint);
  void draw_shape(const Image& image, const SDL_FRect& rect, float units_to_pixels, Color tint,
                  float rotation);
  // The icon, as large as fits in `rect`, centred.
  void draw_icon(Icon icon, const SDL_FRect& rect, Color tint, float rotation);
  void draw_raw_image(const RawImage& raw, const SDL_FRect& rect, Color tint);
  // Writes the raw image's picture straight into the window's pixels; false when it must
  // be drawn through a texture (a GPU renderer, a tint, an unsupported picture).
  bool write_into_window(const RawImage& raw, const SDL_FRect& rect, Color tint);
  // Black bars in `rect` either side of `picture`.
  void draw_bars(const SDL_FRect& rect, const SDL_FRect& picture, Color tint);
  // The picture a raw image shows: its slot's own player's, else its render texture's.
  static const VideoPicture* shown_picture(const RawImage& raw);
  // What a raw image shows: its slot's own player's picture, else its render texture's.
  Picture video_picture(const RawImage& raw);
  void draw_text(const Text& text, const SDL_FRect& rect, float units_to_pixels, Color tint);
  void draw_still_frame(const SDL_FRect& rect, std::string_view name);
  void draw_notice(double now);
  void draw_focus(const UiSystem& ui);
  void log(std::string_view line) const;

  Window& window_;
  RendererOptions options_;
  SDL_Renderer* renderer_ = nullptr;  // the window's, while the caches below are made on it
  std::optional<ShapeCache> shapes_;
  std::optional<TextCache> texts_;
  std::optional<PictureCache> pictures_;
  SurfacePicture surface_picture_;
  bool surface_lost_ = false;  // the window had no pixels at the last resize (said once)
  FrameCounters counters_;
  std::unordered_set<const VideoPlayer*> drawn_players_;
  int output_width_ = 0;
  int output_height_ = 0;

  std::string notice_;
  double notice_seconds_ = 0;
  double notice_until_ = -1;  // engine time; < 0: from the next frame
  bool font_reported_ = false;
};

}  // namespace engine::desktop
