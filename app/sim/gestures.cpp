// The script's gestures and keys: a finger dragging, the mouse wheel, keys, and the
// screen changing size. Each posts what a player's hand would give the engine.

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "sim/simulator.h"

namespace sim {

namespace {

engine::NavigationEvent::Kind navigation_of(KeyName key) {
  using Kind = engine::NavigationEvent::Kind;
  switch (key) {
    case KeyName::Escape:
      return Kind::Back;
    case KeyName::Enter:
    case KeyName::Space:
      return Kind::Submit;
    case KeyName::Up:
      return Kind::Up;
    case KeyName::Down:
      return Kind::Down;
    case KeyName::Left:
      return Kind::Left;
    case KeyName::Right:
      return Kind::Right;
    case KeyName::Tab:
      return Kind::Next;
    case KeyName::ShiftTab:
      return Kind::Previous;
  }
  return Kind::Back;
}

}  // namespace

Simulator::Held Simulator::drag(const Command& c) {
  TRY(running("drag"));
  engine::GameObject& object = *TRY(resolve(c.path));
  const engine::Vec2 from = TRY(touch_point(object, c.path));
  auto layout = engine::layout_of(object);
  const float scale = layout ? layout->canvas_scale : 1;
  const engine::Vec2 by{c.dx * scale, c.dy * scale};
  // One move a frame, as a finger reports it; at least two, so that a speed is seen.
  const long moves = std::max(2L, frames_for(c.seconds));
  engine::Engine& engine = *running_engine();
  engine.post_pointer({engine::PointerEvent::Kind::Press, from, 0});
  TRY(step());
  engine::Vec2 at = from;
  for (long i = 1; i <= moves; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(moves);
    at = {from.x + by.x * t, from.y + by.y * t};
    running_engine()->post_pointer({engine::PointerEvent::Kind::Move, at, 0});
    TRY(step());
  }
  running_engine()->post_pointer({engine::PointerEvent::Kind::Release, at, 0});
  return step();
}

Simulator::Held Simulator::wheel(const Command& c) {
  TRY(running("wheel"));
  engine::GameObject& object = *TRY(resolve(c.path));
  engine::PointerEvent event{engine::PointerEvent::Kind::Scroll, TRY(touch_point(object, c.path)),
                             0};
  event.scroll = {0, c.dy};
  running_engine()->post_pointer(event);
  return step();
}

Simulator::Held Simulator::key(KeyName key) {
  TRY(running("key"));
  running_engine()->ui().post(engine::NavigationEvent{navigation_of(key)});
  return step();
}

Simulator::Held Simulator::screen(int width, int height) {
  // Later launches start on the new screen, as a device keeps its shape.
  settings_.screen_width = width;
  settings_.screen_height = height;
  if (!running_engine()) return {};
  running_controls().set_screen_size(width, height);
  return step();
}

}  // namespace sim
