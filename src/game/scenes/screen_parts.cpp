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
  auto& scaler = object.add_component<engine::CanvasScaler>();
  scaler.set_reference_resolution({1080, 1920});
  // A landscape window shows the screens in a portrait column, the clip's own shape, with
  // the controls over the clip rather than out in the bars beside it.
  scaler.set_max_aspect_ratio(kWidestAspect);
  return object;
}

engine::AnimationClip pulse(engine::Image& image, double period, float low) {
  engine::AnimationClip clip;
  clip.duration = period;
  clip.loop = true;
  clip.sample = [target = engine::Ref<engine::Image>(image), period, low](double time) {
    if (!target) return;
    // The cosine starts at its peak, so the loop joins without a jump: with low 0.5 and period
    // 1.2, alpha is 1 at time 0, 0.5 at 0.6 and 1 again at 1.2.
    double wave = 0.5 + 0.5 * std::cos(2 * std::numbers::pi * time / period);
    engine::Color color = target->color();
    color.a = low + (1 - low) * static_cast<float>(wave);
    target->set_color(color);
  };
  return clip;
}

}  // namespace game::ui
