#pragma once

// Small helpers that keep the scene builders readable: UI objects placed on a canvas laid
// out for the 1080 x 1920 reference resolution, images, labels and buttons.

#include <functional>
#include <string>

#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/icon.h"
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
inline constexpr engine::Color kBorder{0.98f, 0.76f, 0.34f, 0.55f};  // a panel's edge
inline constexpr engine::Color kShadow{0, 0, 0, 0.45f};
}  // namespace palette

// The widest a canvas gets (width / height): the reference's portrait shape.
inline constexpr float kWidestAspect = 1080.0f / 1920.0f;

// The type scale, in canvas units (a third of them are pixels on a 360-wide phone): every
// text of the game takes one of these sizes, and a sentence wraps rather than shrinks.
namespace type {
inline constexpr int kDisplay = 120;  // the game's name, the level number
inline constexpr int kTitle = 72;     // screen and popup titles
inline constexpr int kBody = 50;      // sentences
inline constexpr int kButton = 46;    // button labels
inline constexpr int kSmall = 40;     // secondary labels: links, a switch's name
}  // namespace type

// Corner radii and widths in canvas units.
inline constexpr float kPanelRadius = 56;
inline constexpr float kCardRadius = 40;
inline constexpr float kBorderWidth = 6;
// The round icon buttons over the playing screen and the map.
inline constexpr float kIconButton = 140;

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
// An icon on its own object over `parent`: `size` square at `anchor` + `position`.
engine::Image& icon(engine::Engine& engine, std::string name, engine::GameObject& parent,
                    const Placement& placement, engine::Icon kind, engine::Color color);

// A button with a background image (an amber pill), a label and the click sound; with an
// icon, the icon sits at the label's left, or in the middle of a pill without a label.
engine::Button& button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                       const Placement& placement, std::string text,
                       std::function<void()> on_click = {}, engine::Icon with = engine::Icon::None);
// The quieter kind of button: a raised panel colour with cream type.
engine::Button& quiet_button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                             const Placement& placement, std::string text,
                             std::function<void()> on_click = {},
                             engine::Icon with = engine::Icon::None);
// A round button that shows only an icon (settings, share, home, close).
engine::Button& icon_button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                            const Placement& placement, engine::Icon kind,
                            std::function<void()> on_click = {});

// A popup, hidden: a full-screen dimmer that blocks touches, with a panel in the middle
// (child 0) with a border, `title` at its top and `message` (may be empty) below it.
engine::GameObject& popup(engine::Engine& engine, std::string name, engine::GameObject& parent,
                          std::string title, std::string message = "");
// A backdrop of scattered stars over `parent` (behind what comes after it): screens that
// have no clip behind them.
engine::GameObject& night_sky(engine::Engine& engine, engine::GameObject& parent);
// A text on its own object: `size` from the type scale, cream, wrapped in the rectangle.
engine::Text& text(engine::Engine& engine, std::string name, engine::GameObject& parent,
                   const Placement& placement, std::string content, int size, bool bold = false);

}  // namespace game::ui
