#include "game/scenes/ui_builder.h"

#include <algorithm>

#include "game/screens/btnclicksound.h"

namespace game::ui {

Placement stretch() {
  return {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}};
}

Placement at(engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size) {
  return {anchor, anchor, position, size, {0.5f, 0.5f}};
}

engine::GameObject& canvas(engine::Engine& engine, std::string name, int sort_order) {
  auto& object = engine.create_object(std::move(name));
  object.add_component<engine::RectTransform>();
  object.add_component<engine::Canvas>().set_sort_order(sort_order);
  auto& scaler = object.add_component<engine::CanvasScaler>();
  scaler.set_reference_resolution({1080, 1920});
  // A landscape window shows the screens in a portrait column, the clip's own shape, with
  // the controls over the clip rather than out in the bars beside it.
  scaler.set_max_aspect_ratio(kWidestAspect);
  return object;
}

engine::GameObject& element(engine::Engine& engine, std::string name, engine::GameObject& parent,
                            const Placement& placement) {
  auto& object = engine.create_object(std::move(name), &parent);
  auto& rect = object.add_component<engine::RectTransform>();
  rect.set_anchors(placement.anchor_min, placement.anchor_max);
  rect.set_pivot(placement.pivot);
  rect.set_size_delta(placement.size);
  rect.set_anchored_position(placement.position);
  return object;
}

engine::Image& image(engine::GameObject& object, engine::Color color, bool raycast_target,
                     float corner_radius) {
  auto& img = object.add_component<engine::Image>();
  img.set_color(color);
  img.set_raycast_target(raycast_target);
  img.set_corner_radius(corner_radius);
  return img;
}

engine::Image& disc(engine::GameObject& object, engine::Color color, bool raycast_target) {
  // Larger than any side: a renderer caps it at half the smaller one, so it is always
  // round, also when the object stretches over its parent.
  return image(object, color, raycast_target, 100000);
}

engine::Image& ring(engine::GameObject& object, engine::Color color, float width) {
  auto& img = disc(object, color, false);
  img.set_outline_width(width);
  img.set_fill_method(engine::Image::FillMethod::Radial360);
  img.set_fill_amount(0.75f);
  return img;
}

engine::Text& label(engine::Engine& engine, engine::GameObject& parent, std::string text,
                    int font_size) {
  auto& object = element(engine, "label", parent, stretch());
  auto& t = object.add_component<engine::Text>();
  t.set_text(std::move(text));
  t.set_font_size(font_size);
  t.set_color(palette::kCream);
  return t;
}

engine::Button& button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                       const Placement& placement, std::string text,
                       std::function<void()> on_click) {
  auto& object = element(engine, std::move(name), parent, placement);
  image(object, palette::kAmber, true, std::min(placement.size.x, placement.size.y) / 2);
  if (!text.empty()) {
    auto& caption = label(engine, object, std::move(text), 44);
    caption.set_color(palette::kInk);
    caption.set_bold(true);
    // Clear of the rounded ends.
    auto* rect = caption.game_object().get_component<engine::RectTransform>();
    float inset = std::min(placement.size.x, placement.size.y) / 5;
    rect->set_offset_min({inset, 0});
    rect->set_offset_max({-inset, 0});
  }
  // The click sound comes first: the button's action may close the screen it is on.
  object.add_component<btnclicksound>();
  auto& b = object.add_component<engine::Button>();
  if (on_click) b.add_listener(std::move(on_click));
  return b;
}

engine::GameObject& popup(engine::Engine& engine, std::string name, engine::GameObject& parent,
                          std::string message) {
  auto& root = element(engine, std::move(name), parent, stretch());
  image(root, palette::kDimmer, true);
  auto& panel = element(engine, "panel", root, at({0.5f, 0.5f}, {}, {860, 620}));
  image(panel, palette::kPanel, true, kPanelRadius);
  label(engine, element(engine, "message", panel, at({0.5f, 0.65f}, {}, {760, 260})),
        std::move(message), 52)
      .set_bold(true);
  root.set_active(false);
  return root;
}

}  // namespace game::ui
