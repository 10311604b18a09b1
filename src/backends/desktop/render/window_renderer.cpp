#include "backends/desktop/render/window_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/media/media_system.h"
#include "engine/media/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_model.h"
#include "engine/ui/icon.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine::desktop {

// [SECTION] Colours and helpers -------------------------------------------------------------

namespace {

using namespace fallback_colors;

Uint8 channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

PixelColor pixel(Color c) {
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// The modulation stays on the texture, and cached textures are shared between items, so each draw
// sets its own tint first.
void tint_texture(SDL_Texture* texture, Color tint) {
  PixelColor p = pixel(tint);
  SDL_SetTextureColorMod(texture, p.r, p.g, p.b);
  SDL_SetTextureAlphaMod(texture, p.a);
}

// The part two rectangles share (empty: a width or height of 0 or less).
Rect overlap(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width);
  const float y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// A point on the boundary of the shape at `angle` (radians, y down) from its centre: the
// circle for a round shape, else the rectangle.
SDL_FPoint boundary(const SDL_FRect& r, float angle, bool round, float inset) {
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  const float c = std::cos(angle), s = std::sin(angle);
  if (round) {
    float radius = std::min(r.w, r.h) / 2 - inset;
    return {cx + c * radius, cy + s * radius};
  }
  const float hw = r.w / 2 - inset, hh = r.h / 2 - inset;
  // The distance along the ray to the first side it meets. For 200 x 100 at 45 degrees, the
  // vertical side is 141 away and the horizontal one 70.7, so the point lies 50 right of and 50
  // below the centre. The 1e-6 tests avoid dividing by zero when the ray runs along an axis.
  float t = std::min(std::abs(c) > 1e-6f ? hw / std::abs(c) : 1e9f,
                     std::abs(s) > 1e-6f ? hh / std::abs(s) : 1e9f);
  return {cx + c * t, cy + s * t};
}

// The shape's outline from the top, clockwise, over `fraction` of a turn, turned by
// `rotation` degrees.
std::vector<SDL_FPoint> outline_points(const SDL_FRect& r, float fraction, float rotation,
                                       bool round, float inset) {
  // Half a turn takes 48 steps, and small fractions take at least 8. The count depends on the
  // fraction alone, so an outer and an inset outline of the same fraction pair up point by point.
  const int steps = std::max(8, static_cast<int>(96 * fraction));
  std::vector<SDL_FPoint> points;
  points.reserve(static_cast<std::size_t>(steps) + 1);
  // With y down, -90 degrees is the top and growing angles run clockwise.
  const float start = -std::numbers::pi_v<float> / 2 + rotation * std::numbers::pi_v<float> / 180;
  // Both ends are included: steps + 1 points, and a full turn ends on the point where it began.
  for (int i = 0; i <= steps; ++i) {
    float a = start + 2 * std::numbers::pi_v<float> * fraction * static_cast<float>(i) / steps;
    points.push_back(boundary(r, a, round, inset));
  }
  return points;
}

// Remembers the renderer's clip when constructed and puts it back when destroyed, so an early
// return or continue cannot leave a narrowed clip behind for the next item.
class ClipScope {
 public:
  explicit ClipScope(SDL_Renderer* renderer) : renderer_(renderer) {
    had_ = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    if (had_) SDL_RenderGetClipRect(renderer, &saved_);
  }
  ~ClipScope() { SDL_RenderSetClipRect(renderer_, had_ ? &saved_ : nullptr); }
  // Narrows the clip to `rect` (intersected with the one in force).
  void narrow(SDL_Rect rect) {
    // Keeps a nested scope inside the outer one: a partly filled image in a scroll view stays
    // within the viewport. The intersection is with the clip saved at construction, so a second
    // call replaces the first instead of adding to it.
    if (had_) SDL_IntersectRect(&saved_, &rect, &rect);
    SDL_RenderSetClipRect(renderer_, &rect);
  }

 private:
  SDL_Renderer* renderer_;
  bool had_ = false;
  SDL_Rect saved_{};
};

// A picture of `width` x `height` as large as fits in `rect`, centred: it keeps its
// shape, with black bars where the rectangle is of another shape (only the bars: filling
// the whole rectangle first would cost a full-screen fill a frame).
SDL_FRect fit(const SDL_FRect& rect, int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // The smaller ratio wins: 1080 x 1920 in 1000 x 1000 scales by 0.52 to 562.5 x 1000, leaving
  // 218.75 at each side.
  const float scale = std::min(rect.w / w, rect.h / h);
  return {rect.x + (rect.w - w * scale) / 2, rect.y + (rect.h - h * scale) / 2, w * scale,
          h * scale};
}

SDL_Rect whole_pixels(const SDL_FRect& r) {
  // The edges are rounded, not the size, so rectangles that share an edge still meet. With x 10.4
  // and width 10.4 the edges are 10 and 21, a width of 11.
  int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
  int x1 = static_cast<int>(std::lround(r.x + r.w)), y1 = static_cast<int>(std::lround(r.y + r.h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// [SECTION] Caches, and the window's new pixels after a resize -----------------------------

WindowRenderer::WindowRenderer(Window& window, RendererOptions options)
    : window_(window), options_(std::move(options)) {
  make_caches();
  // Fonts are opened on first use, so only a failed SDL_ttf start can show up here; a missing font
  // file is reported from draw_text().
  if (!texts_->ok()) log(texts_->error());
}

// All three caches are built on the current renderer, so they are replaced together whenever it
// changes.
void WindowRenderer::make_caches() {
  renderer_ = window_.sdl_renderer();
  shapes_.emplace(renderer_);
  texts_.emplace(renderer_, options_.font_dir);
  pictures_.emplace(renderer_, options_.log);
}

bool WindowRenderer::follow_window_size() {
  if (!window_.surface_outdated()) return renderer_ != nullptr;
  // The textures belong to the renderer the window is about to replace.
  pictures_.reset();
  texts_.reset();
  shapes_.reset();
  const engine::Result<void> renewed = window_.renew_surface();
  if (!renewed && !surface_lost_) log(renewed.error().message);
  surface_lost_ = !renewed;
  if (!renewed) {
    renderer_ = nullptr;
    return false;
  }
  make_caches();
  return true;
}

WindowRenderer::~WindowRenderer() = default;

void WindowRenderer::log(std::string_view line) const {
  if (options_.log) options_.log(line);
}

void WindowRenderer::show_notice(std::string text, double seconds) {
  notice_ = std::move(text);
  notice_seconds_ = seconds;
  // Negative means the clock has not started: draw_notice() sets the end time on the first frame
  // that shows the notice, so time spent before that frame does not shorten it.
  notice_until_ = -1;
}

void WindowRenderer::render(const Engine& engine) {
  draw(engine);
  if (before_present) before_present();
  present();
}

void WindowRenderer::present() {
  window_.present();
}

// [SECTION] The frame ----------------------------------------------------------------------

void WindowRenderer::draw(const Engine& engine) {
  if (!follow_window_size()) return;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  output_width_ = width;
  output_height_ = height;
  SDL_RenderSetClipRect(renderer_, nullptr);

  drawn_players_.clear();
  const UiSystem& ui = engine.ui();
  const std::vector<UiDrawItem>& items = ui.draw_list();
  DrawCounts counts = count_clip_slots(items);
  counts.canvases = static_cast<int>(ui.draw_groups().size());
  // A player given a clip has its texture before the clip's first picture on a GPU. The
  // software renderer writes clips into the window's pixels and makes a texture only for a
  // clip it cannot write there: a 1080 x 1920 texture costs it some 11 MB (the planes and
  // their conversion).
  if (!window_.software()) {
    for (const VideoPlayer* player : engine.media().video_players()) pictures_->prepare(*player);
  }

  // What lies under an opaque full-screen item (the clip behind the one on top, the
  // background behind both) cannot be seen: drawing starts at the topmost such item.
  std::size_t first = 0;
  for (std::size_t i = items.size(); i-- > 0;) {
    if (covers_output(items[i], ui, width, height)) {
      first = i;
      break;
    }
  }
  counts.hidden = static_cast<int>(first);
  if (items.empty() || !covers_output(items[first], ui, width, height)) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  bool dimmed = false;
  for (std::size_t index = first; index < items.size(); ++index) {
    draw_item(items[index], ui, index == first, counts);
    dimmed = dimmed || dims_output(items[index], ui, width, height);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  draw_focus(ui);
  // The notice belongs to the screen it was given on: a popup's dimming ends it.
  if (dimmed) notice_.clear();
  draw_notice(engine.time());

  texts_->end_frame();
  pictures_->end_frame();
  counts.uploads += pictures_->take_uploads();
  ++counters_.frames;
  if (counts.blank_clip_slots > 0) ++counters_.blank_frames;
  counters_.last = counts;
}

DrawCounts WindowRenderer::count_clip_slots(const std::vector<UiDrawItem>& items) {
  // Every shown clip slot counts, whether or not something covers it: the counter says
  // what the model shows, not what happened to be drawn.
  DrawCounts counts;
  for (const UiDrawItem& item : items) {
    const auto* raw = dynamic_cast<const RawImage*>(item.graphic);
    const auto* player = raw ? raw->game_object().get_component<VideoPlayer>() : nullptr;
    if (!player) continue;
    ++counts.clip_slots;
    const bool own = slot_player(*raw) && player->picture();
    if (!own && (!raw->texture() || !raw->texture()->picture())) ++counts.blank_clip_slots;
  }
  return counts;
}

void WindowRenderer::draw_item(const UiDrawItem& item, const UiSystem& ui, bool bottom,
                               DrawCounts& counts) {
  const Graphic& graphic = *item.graphic;
  const GameObject& object = graphic.game_object();
  const auto height = static_cast<float>(output_height_);
  const SDL_FRect rect{item.screen.x, height - item.screen.y - item.screen.height,
                       item.screen.width, item.screen.height};
  const Color tint = multiply(graphic.color(), state_tint(object, ui));

  // An image or a text wholly outside the window or its scroll view's viewport cannot be
  // seen and is not drawn: most of a long map's buttons are out of view while it scrolls.
  // A rotated one may reach half its diagonal from its centre.
  const auto viewport = scroll_clip(object);
  const auto* image = dynamic_cast<const Image*>(&graphic);
  if (image || dynamic_cast<const Text*>(&graphic)) {
    Rect seen{0, 0, static_cast<float>(output_width_), height};
    if (viewport) seen = overlap(seen, *viewport);
    const float rotation = screen_rotation(object);
    const float reach =
        std::abs(rotation) > 0.01f ? std::hypot(item.screen.width, item.screen.height) / 2 : 0;
    const Rect drawn{item.screen.x - reach, item.screen.y - reach, item.screen.width + 2 * reach,
                     item.screen.height + 2 * reach};
    if (overlap(seen, drawn).width <= 0 || overlap(seen, drawn).height <= 0) return;
  }
  ClipScope clip(renderer_);
  if (viewport) {
    clip.narrow(whole_pixels(
        {viewport->x, height - viewport->y - viewport->height, viewport->width, viewport->height}));
  }
  if (image) {
    ++counts.images;
    draw_image(*image, rect, units_to_pixels(object, item.screen), tint, screen_rotation(object));
  } else if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
    ++counts.raw_images;
    const auto* player = object.get_component<VideoPlayer>();
    if (bottom && write_into_window(*raw, rect, tint)) {
      ++counts.uploads;
      ++counts.written;
      if (player && player->picture()) drawn_players_.insert(player);
      return;
    }
    Picture picture = video_picture(*raw);
    if (picture.texture || !player) {
      draw_raw_image(*raw, rect, tint);
      if (player && picture.texture && player->picture()) drawn_players_.insert(player);
    } else {
      draw_still_frame(rect, clip_name(*player));
    }
  } else if (const auto* text = dynamic_cast<const Text*>(&graphic)) {
    ++counts.texts;
    draw_text(*text, rect, units_to_pixels(object, item.screen), tint);
  }
}

// The button that keys and controllers work gets a ring around it, while a tap could
// reach it (not under a popup's dimmer, not scrolled out of view).
void WindowRenderer::draw_focus(const UiSystem& ui) {
  const GameObject* focused = ui.focused();
  if (!focused || !focused->active_in_hierarchy()) return;
  auto screen = screen_rect(*focused);
  if (!screen) return;
  GameObject* hit = ui.hit_test(screen->center());
  if (!hit || UiSystem::click_receiver(*hit) != focused) return;
  const float scale = units_to_pixels(*focused, *screen);
  const float gap = std::max(2.0f, 10 * scale), width = std::max(2.0f, 6 * scale);
  const auto* image = focused->get_component<Image>();
  const float radius = (image ? image->corner_radius() * scale : 0) + gap;
  const SDL_FRect ring{screen->x - gap,
                       static_cast<float>(output_height_) - screen->y - screen->height - gap,
                       screen->width + 2 * gap, screen->height + 2 * gap};
  shapes_->rounded_rect(ring, radius, width, pixel(Color{0.98f, 0.76f, 0.34f, 1}));
}

// [SECTION] Images ---------------------------------------------------------------------------

void WindowRenderer::draw_image(const Image& image, const SDL_FRect& rect, float scale, Color tint,
                                float rotation) {
  if (image.fill_amount() <= 0 || rect.w <= 0 || rect.h <= 0) return;
  if (image.icon() != Icon::None) {
    draw_icon(image.icon(), rect, tint, rotation);
  } else if (Picture picture = pictures_->sprite(image.sprite()); picture.texture) {
    draw_sprite(image, picture, rect, tint, rotation);
  } else if (image.sprite()) {
    draw_missing_sprite(image, rect, scale, tint);
  } else {
    draw_shape(image, rect, scale, tint, rotation);
  }
}

void WindowRenderer::draw_sprite(const Image& image, const Picture& picture, const SDL_FRect& rect,
                                 Color tint, float rotation) {
  const float fill = image.fill_amount();
  const auto method = image.fill_method();
  const bool partial = fill < 1;
  tint_texture(picture.texture, tint);
  if (partial && method == Image::FillMethod::Radial360) {
    auto points = outline_points(rect, fill, rotation, false, 0);
    std::vector<SDL_FPoint> uv;
    for (auto p : points) uv.push_back({(p.x - rect.x) / rect.w, (p.y - rect.y) / rect.h});
    shapes_->fan({rect.x + rect.w / 2, rect.y + rect.h / 2}, points, pixel(tint), picture.texture,
                 {0.5f, 0.5f}, uv);
    return;
  }
  SDL_Rect src{0, 0, picture.width, picture.height};
  SDL_FRect dst = rect;
  if (partial && method == Image::FillMethod::Horizontal) {
    src.w = static_cast<int>(std::lround(picture.width * fill));
    dst.w = rect.w * fill;
  } else if (partial && method == Image::FillMethod::Vertical) {
    src.h = static_cast<int>(std::lround(picture.height * fill));
    src.y = picture.height - src.h;
    dst.h = rect.h * fill;
    dst.y = rect.y + rect.h - dst.h;
  }
  SDL_RenderCopyExF(renderer_, picture.texture, &src, &dst, rotation, nullptr, SDL_FLIP_NONE);
}

void WindowRenderer::draw_missing_sprite(const Image& image, const SDL_FRect& rect, float scale,
                                         Color tint) {
  // A picture the content does not have (yet): a muted card of the image's shape that
  // names it, so the screen stays readable and the author sees what is missing.
  Color card = mix(kPlaceholder, multiply(tint, kPlaceholder), 0.35f);
  card.a = tint.a;
  shapes_->rounded_rect(rect, image.corner_radius() * scale, 0, pixel(card));
  if (rect.w <= 60 || rect.h <= 60 || rect.w >= 1.5f * rect.h) return;
  Color ink = kStillFrameText;
  ink.a = 0.55f * tint.a;
  auto size = static_cast<int>(std::clamp(std::min(rect.w, rect.h) / 9, 10.0f, 40.0f));
  TextLayout label = texts_->layout(image.sprite()->name, size, false,
                                    static_cast<int>(rect.w * 0.85f), TextCache::Align::Center);
  if (!label.texture) return;
  tint_texture(label.texture, ink);
  SDL_FRect at{rect.x + (rect.w - label.width) / 2, rect.y + (rect.h - label.height) / 2,
               static_cast<float>(label.width), static_cast<float>(label.height)};
  SDL_RenderCopyF(renderer_, label.texture, nullptr, &at);
}

void WindowRenderer::draw_shape(const Image& image, const SDL_FRect& rect, float scale, Color tint,
                                float rotation) {
  const float fill = image.fill_amount();
  const auto method = image.fill_method();
  const bool partial = fill < 1;
  const float radius = image.corner_radius() * scale;
  const float outline = image.outline_width() * scale;
  const bool round = radius * 2 >= std::min(rect.w, rect.h) - 0.5f;
  const PixelColor color = pixel(tint);
  if ((partial && method == Image::FillMethod::Radial360) || std::abs(rotation) > 0.01f) {
    const float fraction = partial && method == Image::FillMethod::Radial360 ? fill : 1;
    auto outer = outline_points(rect, fraction, rotation, round, 0);
    if (outline > 0) {
      shapes_->ring(outer, outline_points(rect, fraction, rotation, round, outline), color);
    } else {
      shapes_->fan({rect.x + rect.w / 2, rect.y + rect.h / 2}, outer, color);
    }
    return;
  }
  ClipScope clip(renderer_);
  if (partial) {
    SDL_FRect part = rect;
    if (method == Image::FillMethod::Horizontal) {
      part.w = rect.w * fill;
    } else {
      part.h = rect.h * fill;
      part.y = rect.y + rect.h - part.h;
    }
    clip.narrow(whole_pixels(part));
  }
  shapes_->rounded_rect(rect, radius, outline, color);
}

void WindowRenderer::draw_icon(Icon icon, const SDL_FRect& rect, Color tint, float rotation) {
  const float side = std::min(rect.w, rect.h);
  SDL_Texture* texture = shapes_->icon(icon, static_cast<int>(std::lround(side)));
  if (!texture) return;
  tint_texture(texture, tint);
  const SDL_FRect at{std::round(rect.x + (rect.w - side) / 2),
                     std::round(rect.y + (rect.h - side) / 2), std::round(side), std::round(side)};
  SDL_RenderCopyExF(renderer_, texture, nullptr, &at, rotation, nullptr, SDL_FLIP_NONE);
}

// [SECTION] Raw images and clip slots -----------------------------------------------------

Picture WindowRenderer::video_picture(const RawImage& raw) {
  // A clip slot shows its own player's picture: the slots share one render texture, which
  // during a hand-over already holds the incoming player's pictures while the outgoing
  // slot is still the one shown.
  if (const VideoPlayer* player = slot_player(raw)) {
    Picture own = pictures_->player(*player);
    if (own.texture) return own;
  }
  // Reached when the slot has no player of its own, or when that player has no texture yet.
  return pictures_->video(raw.texture());
}

const VideoPicture* WindowRenderer::shown_picture(const RawImage& raw) {
  // Follows the same order as video_picture(), but yields the decoded picture instead of an SDL
  // texture. The two have to agree, or a clip could change pictures when it switches drawing
  // paths.
  if (const VideoPlayer* player = slot_player(raw); player && player->picture())
    return player->picture();
  return raw.texture() ? raw.texture()->picture() : nullptr;
}

void WindowRenderer::draw_bars(const SDL_FRect& rect, const SDL_FRect& picture, Color tint) {
  // The bars take the tint's alpha, so they fade together with the picture.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, pixel(tint).a);
  // fit() fills at least one dimension, so one pair of bars is enough. Gaps under half a pixel are
  // left alone.
  if (picture.x - rect.x >= 0.5f) {
    SDL_FRect bars[2] = {
        {rect.x, rect.y, picture.x - rect.x, rect.h},
        {picture.x + picture.w, rect.y, rect.x + rect.w - picture.x - picture.w, rect.h}};
    SDL_RenderFillRectsF(renderer_, bars, 2);
  } else if (picture.y - rect.y >= 0.5f) {
    SDL_FRect bars[2] = {
        {rect.x, rect.y, rect.w, picture.y - rect.y},
        {rect.x, picture.y + picture.h, rect.w, rect.y + rect.h - picture.y - picture.h}};
    SDL_RenderFillRectsF(renderer_, bars, 2);
  }
}

bool WindowRenderer::write_into_window(const RawImage& raw, const SDL_FRect& rect, Color tint) {
  SDL_Surface* surface = window_.frame_surface();
  if (!surface || tint.r < 1 || tint.g < 1 || tint.b < 1 || tint.a < 1) return false;
  const VideoPicture* picture = shown_picture(raw);
  if (!picture || !picture->valid()) return false;
  const SDL_FRect dst = fit(rect, picture->width, picture->height);
  // A picture that reaches past the window goes through a texture, which crops it.
  const SDL_Rect area = whole_pixels(dst);
  if (area.x < 0 || area.y < 0 || area.x + area.w > surface->w || area.y + area.h > surface->h)
    return false;
  SDL_RenderFlush(renderer_);  // what was drawn before lies under the picture
  if (!surface_picture_.write(*picture, *surface, area)) return false;
  draw_bars(rect, dst, tint);
  return true;
}

void WindowRenderer::draw_raw_image(const RawImage& raw, const SDL_FRect& rect, Color tint) {
  Picture picture = video_picture(raw);
  if (!picture.texture) {
    shapes_->rounded_rect(rect, 0, 0, pixel(tint));
    return;
  }
  const SDL_FRect dst = fit(rect, picture.width, picture.height);
  draw_bars(rect, dst, tint);
  // Tint and blend mode both persist on the cached texture, so both are set on each draw;
  // otherwise a clip that had faded in would go on blending.
  tint_texture(picture.texture, tint);
  // Video pictures are opaque: copied, not blended, unless faded.
  SDL_SetTextureBlendMode(picture.texture, tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderCopyF(renderer_, picture.texture, nullptr, &dst);
}

void WindowRenderer::draw_still_frame(const SDL_FRect& rect, std::string_view name) {
  shapes_->rounded_rect(rect, 0, 0, pixel(kStillFrame));
  if (name.empty()) return;
  // Where the picture would be (9:16 inside the slot), a frame and the clip's name.
  float scale = std::min(rect.w / 9, rect.h / 16);
  // The largest 9:16 frame, centred: a 1000 x 1600 slot gives a scale of 100 and a 900 x 1600
  // frame, 50 in from each side.
  SDL_FRect frame{rect.x + (rect.w - 9 * scale) / 2, rect.y + (rect.h - 16 * scale) / 2, 9 * scale,
                  16 * scale};
  Color line = kStillFrameText;
  line.a = 0.18f;
  shapes_->rounded_rect(
      {frame.x + frame.w * 0.08f, frame.y + frame.h * 0.3f, frame.w * 0.84f, frame.h * 0.4f},
      frame.w * 0.04f, std::max(1.0f, frame.w * 0.006f), pixel(line));
  // The wrap width of 0.76 is narrower than the 0.84 box, which leaves a margin between the name
  // and the outline.
  int size = std::max(10, static_cast<int>(frame.w * 0.055f));
  TextLayout label = texts_->layout(std::string(name), size, true,
                                    static_cast<int>(frame.w * 0.76f), TextCache::Align::Center);
  if (!label.texture) return;
  tint_texture(label.texture, kStillFrameText);
  SDL_FRect at{frame.x + (frame.w - label.width) / 2, frame.y + (frame.h - label.height) / 2,
               static_cast<float>(label.width), static_cast<float>(label.height)};
  SDL_RenderCopyF(renderer_, label.texture, nullptr, &at);
}

// [SECTION] Texts and the notice ---------------------------------------------------------

void WindowRenderer::draw_text(const Text& text, const SDL_FRect& rect, float scale, Color tint) {
  if (text.text().empty() || tint.a <= 0) return;
  // Rendered at its final pixel size, not stretched afterwards: font size 40 at scale 0.5 is laid
  // out at 20.
  int size = static_cast<int>(std::lround(static_cast<float>(text.font_size()) * scale));
  if (size < 1) return;
  auto align = text.alignment() == Text::Alignment::Left    ? TextCache::Align::Left
               : text.alignment() == Text::Alignment::Right ? TextCache::Align::Right
                                                            : TextCache::Align::Center;
  TextLayout layout =
      texts_->layout(text.text(), size, text.bold(), static_cast<int>(rect.w), align);
  if (!layout.texture) {
    // The cache keeps its error, and this runs for every text in every frame, so the flag limits
    // it to one log line.
    if (!texts_->ok() && !font_reported_) {
      font_reported_ = true;
      log(texts_->error());
    }
    return;
  }
  // A text on one line gets a texture only as wide as itself, so the alignment has to be applied
  // to the texture too. Text taller than the rectangle overflows equally above and below.
  float x = align == TextCache::Align::Left    ? rect.x
            : align == TextCache::Align::Right ? rect.x + rect.w - layout.width
                                               : rect.x + (rect.w - layout.width) / 2;
  float y = rect.y + (rect.h - layout.height) / 2;
  tint_texture(layout.texture, tint);
  // Whole-pixel positions keep the glyphs from being smeared across neighbouring pixels.
  SDL_FRect at{std::round(x), std::round(y), static_cast<float>(layout.width),
               static_cast<float>(layout.height)};
  SDL_RenderCopyF(renderer_, layout.texture, nullptr, &at);
}

void WindowRenderer::draw_notice(double now) {
  if (notice_.empty()) return;
  if (notice_until_ < 0) notice_until_ = now + notice_seconds_;
  if (now > notice_until_) {
    notice_.clear();
    return;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const float unit = std::min(static_cast<float>(width) / 1080, static_cast<float>(height) / 1920);
  int size = std::max(12, static_cast<int>(44 * unit));
  TextLayout label =
      texts_->layout(notice_, size, true, static_cast<int>(width * 0.8f), TextCache::Align::Center);
  if (!label.texture) return;
  float pad_x = 56 * unit, pad_y = 30 * unit;
  SDL_FRect pill{(width - label.width) / 2.0f - pad_x, height * 0.86f - label.height / 2.0f - pad_y,
                 label.width + 2 * pad_x, label.height + 2 * pad_y};
  shapes_->rounded_rect(pill, pill.h / 2, 0, pixel(kNoticeBack));
  tint_texture(label.texture, kNoticeText);
  SDL_FRect at{std::round(pill.x + pad_x), std::round(pill.y + pad_y),
               static_cast<float>(label.width), static_cast<float>(label.height)};
  SDL_RenderCopyF(renderer_, label.texture, nullptr, &at);
}

// [SECTION] Reading the picture back --------------------------------------------------------

Result<void> WindowRenderer::save_png(const std::string& path) const {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return Error{SDL_GetError()};
  Result<void> result;
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                           surface->pitch) != 0) {
    result = Error{SDL_GetError()};
  } else if (IMG_SavePNG(surface, path.c_str()) != 0) {
    result = Error{IMG_GetError()};
  }
  SDL_FreeSurface(surface);
  return result;
}

}  // namespace engine::desktop
