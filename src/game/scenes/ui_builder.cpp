#include "game/scenes/ui_builder.h"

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
  object.add_component<engine::CanvasScaler>().set_reference_resolution({1080, 1920});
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

engine::Image& image(engine::GameObject& object, engine::Color color, bool raycast_target) {
  auto& img = object.add_component<engine::Image>();
  img.set_color(color);
  img.set_raycast_target(raycast_target);
  return img;
}

engine::Text& label(engine::Engine& engine, engine::GameObject& parent, std::string text,
                    int font_size) {
  auto& object = element(engine, "label", parent, stretch());
  auto& t = object.add_component<engine::Text>();
  t.set_text(std::move(text));
  t.set_font_size(font_size);
  return t;
}

engine::Button& button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                       const Placement& placement, std::string text,
                       std::function<void()> on_click) {
  auto& object = element(engine, std::move(name), parent, placement);
  image(object, {0.95f, 0.85f, 0.55f, 1}, true);
  if (!text.empty()) label(engine, object, std::move(text), 48);
  // The click sound comes first: the button's action may close the screen it is on.
  object.add_component<btnclicksound>();
  auto& b = object.add_component<engine::Button>();
  if (on_click) b.add_listener(std::move(on_click));
  return b;
}

engine::GameObject& popup(engine::Engine& engine, std::string name, engine::GameObject& parent,
                          std::string message) {
  auto& root = element(engine, std::move(name), parent, stretch());
  image(root, {0, 0, 0, 0.6f}, true);
  auto& panel = element(engine, "panel", root, at({0.5f, 0.5f}, {}, {860, 620}));
  image(panel, {0.97f, 0.95f, 0.9f, 1}, true);
  label(engine, element(engine, "message", panel, at({0.5f, 0.65f}, {}, {760, 260})),
        std::move(message), 48);
  root.set_active(false);
  return root;
}

}  // namespace game::ui
