#pragma once

// Small helpers that keep the scene builders readable: UI objects placed on a canvas laid
// out for the 1080 x 1920 reference resolution, images, labels and buttons.

#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace game::ui {

struct Placement {
  engine::Vec2 anchor_min{0.5f, 0.5f};
  engine::Vec2 anchor_max{0.5f, 0.5f};
  engine::Vec2 position{};  // of the pivot, from the anchors' reference point
  engine::Vec2 size{100, 100};
  engine::Vec2 pivot{0.5f, 0.5f};
};

// Fills the parent.
Placement stretch();
// A fixed-size element at `anchor` of the parent, offset by `position`.
Placement at(engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size);

// A root canvas with a scaler for the reference resolution.
engine::GameObject& canvas(engine::Engine& engine, std::string name, int sort_order);
engine::GameObject& element(engine::Engine& engine, std::string name, engine::GameObject& parent,
                            const Placement& placement);
engine::Image& image(engine::GameObject& object, engine::Color color, bool raycast_target);
engine::Text& label(engine::Engine& engine, engine::GameObject& parent, std::string text,
                    int font_size);
// A button with a background image, a label and the click sound.
engine::Button& button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                       const Placement& placement, std::string text,
                       std::function<void()> on_click = {});

// A popup, hidden: a full-screen dimmer that blocks touches, with a panel in the middle
// (child 0) that shows `message`.
engine::GameObject& popup(engine::Engine& engine, std::string name, engine::GameObject& parent,
                          std::string message);

}  // namespace game::ui
