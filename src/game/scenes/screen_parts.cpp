#include "game/scenes/screen_parts.h"

#include <cmath>
#include <numbers>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/scenes/ui_builder.h"

namespace game::ui {

engine::GameObject& make_canvas(engine::GameObject& object, int sort_order) {
  object.add_component<engine::RectTransform>();
  object.add_component<engine::Canvas>().set_sort_order(sort_order);
  object.add_component<engine::CanvasScaler>().set_reference_resolution({1080, 1920});
  return object;
}

engine::GameObject& message_popup(engine::Engine& engine, std::string name,
                                  engine::GameObject& parent, std::string message) {
  auto& root = element(engine, std::move(name), parent, stretch());
  image(root, {0, 0, 0, 0.6f}, true);
  auto& panel = element(engine, "panel", root, at({0.5f, 0.5f}, {}, {860, 620}));
  image(panel, {0.97f, 0.95f, 0.9f, 1}, true);
  label(engine, element(engine, "message", panel, at({0.5f, 0.65f}, {}, {760, 260})),
        std::move(message), 48);
  root.set_active(false);
  return root;
}

engine::AnimationClip pulse(engine::Image& image, double period, float low) {
  engine::AnimationClip clip;
  clip.duration = period;
  clip.loop = true;
  clip.sample = [target = engine::Ref<engine::Image>(image), period, low](double time) {
    if (!target) return;
    double wave = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * time / period);
    engine::Color color = target->color();
    color.a = low + (1 - low) * static_cast<float>(wave);
    target->set_color(color);
  };
  return clip;
}

}  // namespace game::ui
