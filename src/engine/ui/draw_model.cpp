/*
 * Derives from the object tree what a renderer needs beyond the draw list: tints, pixel scale,
 * rotation, clipping and the names of clips. Most answers come from walking up the parents to the
 * nearest button, scroll view or canvas. The two tests on whole-screen items build on these, so
 * they judge an item by its tinted look.
 */
#include "engine/ui/draw_model.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/media/video_player.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/icon.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

// The order of the tests sets the priority: not interactable beats pressed, and pressed beats
// highlighted. The state is asked of the button's object, so a label below a button changes with
// it.
Color state_tint(const GameObject& object, const UiSystem& ui) {
  for (const GameObject* o = &object; o; o = o->parent()) {
    const auto* button = o->get_component<Button>();
    if (!button || !button->is_active_and_enabled()) continue;
    if (!button->interactable()) return button->tints().disabled;
    if (ui.pressed(*o)) return button->tints().pressed;
    if (ui.highlighted(*o)) return button->tints().highlighted;
    return button->tints().normal;
  }
  return Color::white();
}

float units_to_pixels(const GameObject& object, const Rect& screen) {
  if (const auto* rect = object.get_component<RectTransform>()) {
    Rect local = rect->rect();
    // A rectangle 50 units high drawn 100 pixels high gives 2, so a corner radius of 8 becomes 16
    // pixels. Width stands in when the height is 0.
    if (local.height > 0) return screen.height / local.height;
    if (local.width > 0) return screen.width / local.width;
  }
  auto layout = layout_of(object);
  return layout ? std::abs(layout->scale.y) : 1.0f;
}

float screen_rotation(const GameObject& object) {
  float degrees = 0;
  for (const GameObject* o = &object; o; o = o->parent()) {
    // Stops before adding the canvas's own rotation.
    if (o->get_component<Canvas>() && o->get_component<Canvas>()->draws_separately()) break;
    degrees += o->transform().local_rotation_z;
  }
  return -degrees;
}

std::optional<Rect> scroll_clip(const GameObject& object) {
  // Starting at the parent leaves a scroll view's own graphics unclipped by its viewport.
  for (const GameObject* o = object.parent(); o; o = o->parent()) {
    const auto* scroll = o->get_component<ScrollRect>();
    if (!scroll || !scroll->is_active_and_enabled()) continue;
    const GameObject& viewport = scroll->viewport() ? scroll->viewport()->game_object() : *o;
    return screen_rect(viewport);
  }
  return std::nullopt;
}

bool covers_output(const UiDrawItem& item, const UiSystem& ui, int width, int height) {
  const Rect& r = item.screen;
  // Half a pixel of slack at the edges absorbs rounding in the layout.
  if (r.x > 0.5f || r.y > 0.5f || r.x + r.width < width - 0.5f || r.y + r.height < height - 0.5f)
    return false;
  const Graphic& graphic = *item.graphic;
  const GameObject& object = graphic.game_object();
  // Tested after tinting: an opaque image on a disabled button can still end up translucent.
  if (multiply(graphic.color(), state_tint(object, ui)).a < 1) return false;
  if (scroll_clip(object) || std::abs(screen_rotation(object)) > 0.01f) return false;
  if (const auto* image = dynamic_cast<const Image*>(&graphic)) {
    // A sprite, icon, partial fill, rounded corner or outline may leave pixels unpainted, so just
    // a plain full rectangle counts.
    return !image->sprite() && image->icon() == Icon::None && image->fill_amount() >= 1 &&
           image->corner_radius() <= 0 && image->outline_width() <= 0;
  }
  // A raw image paints its rectangle: the picture with black bars, a still frame, or its
  // colour.
  return dynamic_cast<const RawImage*>(&graphic) != nullptr;
}

bool dims_output(const UiDrawItem& item, const UiSystem& ui, int width, int height) {
  const Rect& r = item.screen;
  // On a 1920x1080 output an item must be at least 576 wide, which a 607-pixel portrait column
  // passes.
  if (r.y > 0.5f || r.y + r.height < height - 0.5f || r.width < 0.3f * static_cast<float>(width))
    return false;
  const auto* image = dynamic_cast<const Image*>(item.graphic);
  if (!image || image->sprite() || image->icon() != Icon::None) return false;
  const float alpha = multiply(image->color(), state_tint(image->game_object(), ui)).a;
  return alpha > 0.05f && alpha < 1;
}

const VideoPlayer* slot_player(const RawImage& raw) {
  const auto* player = raw.game_object().get_component<VideoPlayer>();
  return player && player->target_texture == raw.texture() ? player : nullptr;
}

std::string clip_name(const VideoPlayer& player) {
  if (player.source == VideoSource::Clip) return player.clip ? player.clip->name : "";
  // "videos/intro.mp4" gives "intro.mp4"; a location without a slash is returned whole.
  auto slash = player.url.find_last_of('/');
  return slash == std::string::npos ? player.url : player.url.substr(slash + 1);
}

}  // namespace engine
