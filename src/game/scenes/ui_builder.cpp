/*
 * Builds UI objects in layers: element turns a Placement into an object with a RectTransform,
 * image and text components go on top, and buttons, popups and the star backdrop are put together
 * from those. Creation order is drawing order among siblings, so backgrounds come first and
 * borders, icons and labels after them. The returned references let a caller restyle a piece or
 * add listeners once it is built.
 */
#include "game/scenes/ui_builder.h"

#include <algorithm>
#include <cstdint>

#include "game/scenes/screen_parts.h"
#include "game/screens/btnclicksound.h"

namespace game::ui {

// The size is added to the span between the anchors, so zero size with anchors in opposite corners
// gives exactly the parent's rectangle.
Placement stretch() {
  return {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}};
}

// Both anchors are one point, so the size is the element's full size, and the centred pivot makes
// the position that of its centre: anchor {0, 1} with {110, -120} is 110 right of and 120 below
// the top left corner.
Placement at(engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size) {
  return {anchor, anchor, position, size, {0.5f, 0.5f}};
}

engine::GameObject& canvas(engine::Engine& engine, std::string name, int sort_order) {
  return make_canvas(engine.create_object(std::move(name)), sort_order);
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

// The open quarter is what makes a turn visible; nothing here turns the ring, so that is left to
// the caller.
engine::Image& ring(engine::GameObject& object, engine::Color color, float width) {
  auto& img = disc(object, color, false);
  img.set_outline_width(width);
  img.set_fill_method(engine::Image::FillMethod::Radial360);
  img.set_fill_amount(0.75f);
  return img;
}

engine::Text& label(engine::Engine& engine, engine::GameObject& parent, std::string content,
                    int font_size) {
  auto& object = element(engine, "label", parent, stretch());
  auto& t = object.add_component<engine::Text>();
  t.set_text(std::move(content));
  t.set_font_size(font_size);
  t.set_color(palette::kCream);
  return t;
}

engine::Image& icon(engine::Engine& engine, std::string name, engine::GameObject& parent,
                    const Placement& placement, engine::Icon kind, engine::Color color) {
  auto& img = image(element(engine, std::move(name), parent, placement), color, false);
  img.set_icon(kind);
  return img;
}

namespace {

engine::Button& pill(engine::Engine& engine, std::string name, engine::GameObject& parent,
                     const Placement& placement, std::string text, std::function<void()> on_click,
                     engine::Icon with, engine::Color back, engine::Color ink) {
  auto& object = element(engine, std::move(name), parent, placement);
  // The smaller side sets the radius, the paddings and the icon, so the placement must carry a
  // real size: stretch() has size zero, which would give square corners and an icon of no size.
  const float height = std::min(placement.size.x, placement.size.y);
  image(object, back, true, height / 2);
  // Clear of the rounded ends; an icon takes the left end, or the middle when it is the
  // pill's only content.
  float left = height / 4, right = height / 4;
  if (with != engine::Icon::None) {
    const float side = height * 0.5f;
    if (text.empty()) {
      icon(engine, "icon", object, at({0.5f, 0.5f}, {}, {side, side}), with, ink);
    } else {
      icon(engine, "icon", object,
           {{0, 0.5f}, {0, 0.5f}, {height * 0.3f + side / 2, 0}, {side, side}}, with, ink);
      // For a 700 x 150 pill the icon is 75 wide and starts at 45, and the label starts at 45 + 75
      // + 18 = 138, while the right padding stays 37.5.
      left = height * 0.3f + side + height * 0.12f;
    }
  }
  if (!text.empty()) {
    auto& caption = label(engine, object, std::move(text), type::kButton);
    caption.set_color(ink);
    caption.set_bold(true);
    auto* rect = caption.game_object().get_component<engine::RectTransform>();
    // The label was stretched over the whole pill; these offsets pull in its left and right edges.
    // The right one is negative because offsets are measured from the anchor towards the right.
    rect->set_offset_min({left, 0});
    rect->set_offset_max({-right, 0});
  }
  // The click sound comes first: the button's action may close the screen it is on.
  object.add_component<btnclicksound>();
  auto& b = object.add_component<engine::Button>();
  // Calling an empty std::function throws, so none is registered. A caller may add its listener
  // later on the returned button.
  if (on_click) b.add_listener(std::move(on_click));
  return b;
}

}  // namespace

engine::Button& button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                       const Placement& placement, std::string text, std::function<void()> on_click,
                       engine::Icon with) {
  return pill(engine, std::move(name), parent, placement, std::move(text), std::move(on_click),
              with, palette::kAmber, palette::kInk);
}

engine::Button& quiet_button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                             const Placement& placement, std::string text,
                             std::function<void()> on_click, engine::Icon with) {
  return pill(engine, std::move(name), parent, placement, std::move(text), std::move(on_click),
              with, palette::kPanelRaised, palette::kCream);
}

engine::Button& icon_button(engine::Engine& engine, std::string name, engine::GameObject& parent,
                            const Placement& placement, engine::Icon kind,
                            std::function<void()> on_click) {
  auto& object = element(engine, std::move(name), parent, placement);
  disc(object, {0.06f, 0.08f, 0.12f, 0.72f}, true).set_outline_width(0);
  // The rim is a separate disc with an outline width, so that the backing disc stays filled.
  auto& edge = element(engine, "edge", object, stretch());
  disc(edge, palette::kBorder, false).set_outline_width(kBorderWidth);
  const float side = std::min(placement.size.x, placement.size.y) * 0.52f;
  icon(engine, "icon", object, at({0.5f, 0.5f}, {}, {side, side}), kind, palette::kCream);
  object.add_component<btnclicksound>();
  auto& b = object.add_component<engine::Button>();
  if (on_click) b.add_listener(std::move(on_click));
  return b;
}

engine::Text& text(engine::Engine& engine, std::string name, engine::GameObject& parent,
                   const Placement& placement, std::string content, int size, bool bold) {
  auto& object = element(engine, std::move(name), parent, placement);
  auto& t = object.add_component<engine::Text>();
  t.set_text(std::move(content));
  t.set_font_size(size);
  t.set_color(palette::kCream);
  t.set_bold(bold);
  return t;
}

engine::GameObject& night_sky(engine::Engine& engine, engine::GameObject& parent) {
  auto& sky = element(engine, "sky", parent, stretch());
  // A fixed scatter (a small linear congruence), the same on every run and every renderer.
  std::uint32_t seed = 7;
  // Unsigned arithmetic wraps at 32 bits by definition. The shift drops the low bits, the least
  // random ones of such a generator, and keeps 24, which a float holds exactly, so the result is
  // at least 0 and below 1. The first draw is about 0.239.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 28; ++i) {
    // The product of two draws favours small stars: sizes run from 10 to just under 36, with a
    // mean near 16.5. An extra draw anywhere in the loop shifts the whole scatter after it.
    const float x = next(), y = next(), size = 10 + 26 * next() * next();
    engine::Color c = i % 5 == 0 ? palette::kAmber : palette::kCream;
    c.a = 0.35f + 0.5f * next();
    // The draws serve as anchors, fractions of the parent, so the scatter spreads with the parent
    // while the stars keep their size.
    auto& star = element(engine, "star", sky, {{x, y}, {x, y}, {}, {size, size}, {0.5f, 0.5f}});
    if (i % 4 == 0) {
      image(star, c, false).set_icon(engine::Icon::Star);
      star.get_component<engine::RectTransform>()->set_size_delta({size * 2, size * 2});
    } else {
      disc(star, c, false);
    }
  }
  return sky;
}

engine::GameObject& popup(engine::Engine& engine, std::string name, engine::GameObject& parent,
                          std::string title, std::string message) {
  auto& root = element(engine, std::move(name), parent, stretch());
  image(root, palette::kDimmer, true);
  // The panel has to be the first object put under the root, since callers may rely on it as child
  // 0.
  auto& panel = element(engine, "panel", root, at({0.5f, 0.5f}, {}, {880, 640}));
  image(panel, palette::kPanel, true, kPanelRadius);
  auto& border = element(engine, "border", panel, stretch());
  image(border, palette::kBorder, false, kPanelRadius).set_outline_width(kBorderWidth);
  // The title hangs from the panel's top edge, whatever the panel's height.
  auto& heading =
      text(engine, "title", panel, {{0, 1}, {1, 1}, {0, -110}, {-120, 140}, {0.5f, 0.5f}},
           std::move(title), type::kTitle, true);
  heading.set_color(palette::kAmber);
  if (!message.empty()) {
    // In the 880 x 640 panel this is 740 wide and reaches from 160 to 400 below the top, which
    // leaves the lower 240 for what the caller adds.
    text(engine, "message", panel, {{0, 0.5f}, {1, 0.5f}, {0, 40}, {-140, 240}, {0.5f, 0.5f}},
         std::move(message), type::kBody);
  }
  root.set_active(false);
  return root;
}

}  // namespace game::ui
