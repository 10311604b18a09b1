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

// The game's colours: night-blue surfaces, cream type, an amber accent, teal for a right
// answer and coral for a wrong one.
namespace palette {
inline constexpr engine::Color kNight{0.055f, 0.075f, 0.115f, 1};
inline constexpr engine::Color kPanel{0.125f, 0.155f, 0.225f, 1};
inline constexpr engine::Color kPanelRaised{0.19f, 0.23f, 0.32f, 1};
inline constexpr engine::Color kDimmer{0.02f, 0.03f, 0.05f, 0.7f};
inline constexpr engine::Color kCream{0.97f, 0.94f, 0.86f, 1};
inline constexpr engine::Color kInk{0.14f, 0.10f, 0.05f, 1};
inline constexpr engine::Color kAmber{0.98f, 0.76f, 0.34f, 1};
inline constexpr engine::Color kTeal{0.27f, 0.74f, 0.64f, 1};
inline constexpr engine::Color kCoral{0.93f, 0.39f, 0.34f, 1};
inline constexpr engine::Color kTrack{0.08f, 0.10f, 0.15f, 1};
}  // namespace palette

// The widest a canvas gets (width / height): the reference's portrait shape.
inline constexpr float kWidestAspect = 1080.0f / 1920.0f;

// Corner radii in canvas units.
inline constexpr float kPanelRadius = 56;
inline constexpr float kCardRadius = 40;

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
engine::Image& image(engine::GameObject& object, engine::Color color, bool raycast_target,
                     float corner_radius = 0);
// A round image (a dot, a badge): corners of half its size.
engine::Image& disc(engine::GameObject& object, engine::Color color, bool raycast_target);
// A spinning ring: three quarters of a circle outline.
engine::Image& ring(engine::GameObject& object, engine::Color color, float width);
engine::Text& label(engine::Engine& engine, engine::GameObject& parent, std::string text,
                    int font_size);
// A button with a background image (an amber pill), a label and the click sound.
engine::Button& button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                       const Placement& placement, std::string text,
                       std::function<void()> on_click = {});

// A popup, hidden: a full-screen dimmer that blocks touches, with a panel in the middle
// (child 0) that shows `message`.
engine::GameObject& popup(engine::Engine& engine, std::string name, engine::GameObject& parent,
                          std::string message);

}  // namespace game::ui
