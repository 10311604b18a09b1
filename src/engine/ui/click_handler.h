#pragma once

// Receives pointer clicks. A component that also derives from ClickHandler is called when
// a click reaches its object: the click goes to the nearest object, from the hit raycast
// target up through its parents, that has an enabled click handler, and every enabled
// click handler on that object is called in component order.
//
//   class ClickSound : public Component, public ClickHandler {
//     void on_pointer_click() override { ... }
//   };

namespace engine {

class ClickHandler {
 public:
  virtual ~ClickHandler() = default;
  virtual void on_pointer_click() = 0;
};

}  // namespace engine
