#include "backends/web/canvas_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "backends/web/browser.h"
#include "backends/web/web_video.h"
#include "engine/engine.h"
#include "engine/game_object.h"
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

namespace engine::web {

namespace {

using namespace fallback_colors;

// The element whose picture a raw image shows: its own player's (the slots share one
// render texture, which during a hand-over already holds the incoming player's pictures
// while the outgoing slot is still the one shown), else its texture's.
int shown_element(const RawImage& raw) {
  if (const VideoPlayer* player = slot_player(raw)) {
    if (int element = WebVideoBackend::element_of(player->picture())) return element;
  }
  return raw.texture() ? WebVideoBackend::element_of(raw.texture()->picture()) : 0;
}

// An icon's parts as the page reads them (gf_draw_icon).
std::vector<float> icon_data(Icon icon) {
  std::vector<float> data;
  for (const IconPart& part : icon_parts(icon)) {
    data.insert(data.end(), {static_cast<float>(part.kind), part.cut ? 1.0f : 0.0f, part.width,
                             part.centre.x, part.centre.y, part.radius, part.from, part.to,
                             static_cast<float>(part.points.size())});
    for (const Vec2& point : part.points) data.insert(data.end(), {point.x, point.y});
  }
  return data;
}

int fill_code(Image::FillMethod method) {
  switch (method) {
    case Image::FillMethod::Horizontal:
      return 0;
    case Image::FillMethod::Vertical:
      return 1;
    case Image::FillMethod::Radial360:
      return 2;
  }
  return 0;
}

// The canvas' rectangle (y down) of a screen rectangle (y up).
Rect on_canvas(const Rect& r, int height) {
  return {r.x, static_cast<float>(height) - r.y - r.height, r.width, r.height};
}

}  // namespace

void CanvasRenderer::show_notice(std::string text, double seconds) {
  notice_ = std::move(text);
  notice_seconds_ = seconds;
  notice_until_ = -1;
}

void CanvasRenderer::render(const Engine& engine) {
  const int width = gf_screen_width();
  const int height = gf_screen_height();
  const UiSystem& ui = engine.ui();
  const std::vector<UiDrawItem>& items = ui.draw_list();

  // What lies under an opaque full-screen item (the clip behind the one on top, the
  // background behind both) cannot be seen: drawing starts at the topmost such item.
  std::size_t first = 0;
  for (std::size_t i = items.size(); i-- > 0;) {
    if (covers_output(items[i], ui, width, height)) {
      first = i;
      break;
    }
  }
  gf_draw_begin(width, height);
  bool blank = false;
  bool dimmed = false;
  for (std::size_t index = first; index < items.size(); ++index) {
    const UiDrawItem& item = items[index];
    const Graphic& graphic = *item.graphic;
    const GameObject& object = graphic.game_object();
    const Rect rect = on_canvas(item.screen, height);
    const Color tint = multiply(graphic.color(), state_tint(object, ui));

    const std::optional<Rect> viewport = scroll_clip(object);
    if (viewport) {
      const Rect v = on_canvas(*viewport, height);
      gf_clip_push(v.x, v.y, v.width, v.height);
    }
    if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
      draw_image(*image, rect, units_to_pixels(object, item.screen), tint, screen_rotation(object));
    } else if (const auto* raw = dynamic_cast<const RawImage*>(&graphic)) {
      if (!draw_raw_image(*raw, rect, tint)) blank = true;
    } else if (const auto* text = dynamic_cast<const Text*>(&graphic)) {
      draw_text(*text, rect, units_to_pixels(object, item.screen), tint);
    }
    if (viewport) gf_clip_pop();
    dimmed = dimmed || dims_output(item, ui, width, height);
  }
  // The notice belongs to the screen it was given on: a popup's dimming ends it.
  if (dimmed) notice_.clear();
  draw_notice(engine.time(), width, height);
  gf_draw_end();
  ++counters_.frames;
  if (blank) ++counters_.blank_frames;
}

void CanvasRenderer::draw_image(const Image& image, const Rect& rect, float scale,
                                const Color& tint, float rotation) {
  if (image.icon() != Icon::None) {
    draw_icon(image, rect, tint, rotation);
    return;
  }
  const float fill = image.fill_amount();
  if (fill <= 0 || rect.width <= 0 || rect.height <= 0) return;
  const int method = fill_code(image.fill_method());
  const float radius = image.corner_radius() * scale;
  const float outline = image.outline_width() * scale;
  // A radial fill or a turned shape follows the outline around the centre: a circle for a
  // shape whose corners meet (the window build's outline points), else the rectangle. Any
  // other shape is a rounded rectangle, its radius capped at half the shorter side (a pill).
  const bool radial = fill < 1 && image.fill_method() == Image::FillMethod::Radial360;
  const bool round = (radial || std::abs(rotation) > 0.01f) &&
                     radius * 2 >= std::min(rect.width, rect.height) - 0.5f;

  if (const auto& sprite = image.sprite()) {
    const int drawn =
        sprite->source.empty()
            ? -1
            : gf_draw_picture(sprite->source.c_str(), rect.x, rect.y, rect.width, rect.height, fill,
                              method, rotation, tint.r, tint.g, tint.b, tint.a);
    if (drawn >= 0) return;
    // A picture the content does not have: a muted card of the image's shape that names
    // it, so the screen stays readable and the author sees what is missing.
    Color card = mix(kPlaceholder, multiply(tint, kPlaceholder), 0.35f);
    card.a = tint.a;
    gf_draw_shape(rect.x, rect.y, rect.width, rect.height, radius, 0, 1, 0, 0, 0, card.r, card.g,
                  card.b, card.a);
    if (rect.width > 60 && rect.height > 60 && rect.width < 1.5f * rect.height) {
      const double size = std::clamp(std::min(rect.width, rect.height) / 9, 10.0f, 40.0f);
      gf_draw_text(sprite->name.c_str(), rect.x + rect.width * 0.075, rect.y, rect.width * 0.85,
                   rect.height, size, 0, 1, kStillFrameText.r, kStillFrameText.g, kStillFrameText.b,
                   0.55 * tint.a);
    }
    return;
  }
  gf_draw_shape(rect.x, rect.y, rect.width, rect.height, radius, outline, fill, method,
                round ? 1 : 0, rotation, tint.r, tint.g, tint.b, tint.a);
}

void CanvasRenderer::draw_icon(const Image& image, const Rect& rect, const Color& tint,
                               float rotation) {
  if (rect.width <= 0 || rect.height <= 0 || tint.a <= 0) return;
  const Icon icon = image.icon();
  const std::vector<float> data = icon_data(icon);
  gf_draw_icon(static_cast<int>(icon), data.data(), static_cast<int>(data.size()), rect.x, rect.y,
               rect.width, rect.height, rotation, tint.r, tint.g, tint.b, tint.a);
}

bool CanvasRenderer::draw_raw_image(const RawImage& raw, const Rect& rect, const Color& tint) {
  const auto* player = raw.game_object().get_component<VideoPlayer>();
  if (const int element = shown_element(raw)) {
    if (gf_draw_video(element, rect.x, rect.y, rect.width, rect.height, tint.a)) return true;
  }
  if (!player) {
    gf_draw_shape(rect.x, rect.y, rect.width, rect.height, 0, 0, 1, 0, 0, 0, tint.r, tint.g, tint.b,
                  tint.a);
    return true;
  }
  draw_still_frame(rect, clip_name(*player));
  return false;
}

void CanvasRenderer::draw_still_frame(const Rect& rect, const std::string& name) {
  gf_draw_shape(rect.x, rect.y, rect.width, rect.height, 0, 0, 1, 0, 0, 0, kStillFrame.r,
                kStillFrame.g, kStillFrame.b, 1);
  if (name.empty()) return;
  // Where the picture would be (9:16 inside the slot), a frame and the clip's name.
  const float scale = std::min(rect.width / 9, rect.height / 16);
  const Rect frame{rect.x + (rect.width - 9 * scale) / 2, rect.y + (rect.height - 16 * scale) / 2,
                   9 * scale, 16 * scale};
  gf_draw_shape(frame.x + frame.width * 0.08f, frame.y + frame.height * 0.3f, frame.width * 0.84f,
                frame.height * 0.4f, frame.width * 0.04f, std::max(1.0f, frame.width * 0.006f), 1,
                0, 0, 0, kStillFrameText.r, kStillFrameText.g, kStillFrameText.b, 0.18);
  const double size = std::max(10, static_cast<int>(frame.width * 0.055f));
  gf_draw_text(name.c_str(), frame.x + frame.width * 0.12, frame.y, frame.width * 0.76,
               frame.height, size, 1, 1, kStillFrameText.r, kStillFrameText.g, kStillFrameText.b,
               1);
}

void CanvasRenderer::draw_text(const Text& text, const Rect& rect, float scale, const Color& tint) {
  if (text.text().empty() || tint.a <= 0) return;
  const long size = std::lround(static_cast<float>(text.font_size()) * scale);
  if (size < 1) return;
  const int align = text.alignment() == Text::Alignment::Left    ? 0
                    : text.alignment() == Text::Alignment::Right ? 2
                                                                 : 1;
  gf_draw_text(text.text().c_str(), rect.x, rect.y, rect.width, rect.height,
               static_cast<double>(size), text.bold() ? 1 : 0, align, tint.r, tint.g, tint.b,
               tint.a);
}

void CanvasRenderer::draw_notice(double now, int width, int height) {
  if (notice_.empty()) return;
  if (notice_until_ < 0) notice_until_ = now + notice_seconds_;
  if (now > notice_until_) {
    notice_.clear();
    return;
  }
  const float unit = std::min(static_cast<float>(width) / 1080, static_cast<float>(height) / 1920);
  const float size = std::max(12.0f, 44 * unit);
  // A pill near the bottom, as wide as the text with room around it (the page measures).
  const float pad_x = 56 * unit, pad_y = 30 * unit;
  const float text_width =
      std::min(static_cast<float>(width) * 0.8f, static_cast<float>(notice_.size()) * size * 0.6f);
  const float line = size * 1.2f;
  const Rect pill{(static_cast<float>(width) - text_width) / 2 - pad_x,
                  static_cast<float>(height) * 0.86f - line / 2 - pad_y, text_width + 2 * pad_x,
                  line + 2 * pad_y};
  gf_draw_shape(pill.x, pill.y, pill.width, pill.height, pill.height / 2, 0, 1, 0, 0, 0,
                kNoticeBack.r, kNoticeBack.g, kNoticeBack.b, kNoticeBack.a);
  gf_draw_text(notice_.c_str(), pill.x, pill.y, pill.width, pill.height, size, 1, 1, kNoticeText.r,
               kNoticeText.g, kNoticeText.b, kNoticeText.a);
}

}  // namespace engine::web
