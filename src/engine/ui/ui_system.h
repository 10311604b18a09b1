#pragma once

// The UI system: the live canvases, what they draw in which order, pointer clicks, drags
// and the wheel, and the keyboard's and controllers' focus.
//
// Draw order: canvases by ascending sort order (ties: scene order), and within a canvas
// its objects depth first, a parent before its children, siblings in order; objects
// inactive in the hierarchy and disabled graphics are left out.
//
// Clicks: a press hits the topmost raycast target under the pointer (the last one in draw
// order whose rectangle contains the point). Walking up from the hit object, the first
// object with an enabled click handler (a Button, or any ClickHandler component) is the
// press's receiver; a target with none above it blocks the press. A release over the
// same receiver delivers a click to every enabled click handler on it. With multi-touch
// off, only pointer 0 is handled.
//
// Drags: a press under a scroll view (the nearest enabled ScrollRect above the hit object)
// that moves more than a small threshold along an axis the view scrolls becomes a drag of
// that view: the press is cancelled (no click on release) and the content follows the
// pointer. The wheel scrolls the scroll view under the pointer.
//
// Hover and focus: the receiver under a mouse that moves with no button down is hovered;
// the focused button is the one the keyboard or a controller works (NavigationEvent). A
// renderer draws either as highlighted. Only buttons a tap at their centre would reach
// take the focus, so a popup's dimmer keeps it off the screen beneath; Back presses the
// topmost reachable button marked as its screen's back button (Button::set_back).

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/pointer.h"

namespace engine {

class Button;
class Canvas;
class Engine;
class GameObject;
class Graphic;
class ScrollRect;

// One graphic to draw: its rectangle in screen pixels (origin lower-left) and the sort
// order of the canvas it draws with. Valid until the scene changes: the graphic pointer
// may not outlive the frame.
struct UiDrawItem {
  const Graphic* graphic = nullptr;
  Rect screen;
  int sort_order = 0;
};

class UiSystem {
 public:
  explicit UiSystem(Engine& engine) : engine_(engine) {}

  // Delivers one pointer event (the engine's input phase).
  void dispatch(const PointerEvent& event);
  // Queues a key or controller command for the next input phase, and delivers one.
  void post(const NavigationEvent& event) { pending_navigation_.push_back(event); }
  void dispatch_navigation();
  void navigate(const NavigationEvent& event);
  // How far (screen pixels) a press moves before it turns into a drag.
  float drag_threshold() const;
  // The device's multi-touch switch (a switch of the UI's own without a device).
  bool multi_touch() const;
  void set_multi_touch(bool on);

  // --- The model a renderer draws -----------------------------------------------------
  // Everything visible, back to front. Built when first asked for after a change (see
  // Engine::layout_version) and kept until the next one, so a renderer reading it every
  // frame and hit testing share one build. The reference stays valid until the next call
  // after a change; read it within the frame.
  const std::vector<UiDrawItem>& draw_list() const;
  // Canvases that draw as groups of their own, back to front.
  std::vector<const Canvas*> draw_groups() const;

  // The object of the topmost raycast target at `point` (screen pixels), or null.
  GameObject* hit_test(Vec2 point) const;
  // The object that would receive a click on `hit`: it or its nearest parent with an
  // enabled click handler; null if there is none.
  static GameObject* click_receiver(GameObject& hit);
  // Whether a pointer is down over `receiver` (it would click on release): a renderer
  // draws the button pressed.
  bool pressed(const GameObject& receiver) const;
  // Whether the receiver is hovered by the mouse or holds the focus: a renderer draws it
  // highlighted.
  bool highlighted(const GameObject& receiver) const;
  // The button the keyboard or a controller works, or null.
  GameObject* focused() const { return focused_.get(); }
  void set_focused(GameObject* receiver) { focused_ = Ref<GameObject>(receiver); }
  // The objects of the buttons a tap at their centre would reach, back to front.
  std::vector<GameObject*> reachable_buttons() const;

  // --- Canvas registry (called by Canvas) ---------------------------------------------
  void add_canvas(Canvas& canvas);
  void remove_canvas(Canvas& canvas);

 private:
  // One pointer that is down.
  struct Pointer {
    Ref<GameObject> receiver;  // what it would click on release; empty once it drags
    Ref<ScrollRect> scroll;    // the scroll view it may drag
    Vec2 pressed_at{};
    Vec2 position{};
    bool dragging = false;
  };
  static void deliver_click(GameObject& receiver);
  void press(const PointerEvent& event);
  void move(const PointerEvent& event);
  void release(const PointerEvent& event, bool cancelled);
  void wheel(const PointerEvent& event);
  void move_focus(NavigationEvent::Kind direction);

  Engine& engine_;
  // The draw list and what it was built from.
  mutable std::vector<UiDrawItem> draw_items_;
  mutable bool draw_items_built_ = false;
  mutable std::uint64_t draw_items_version_ = 0;
  mutable Rect draw_items_screen_{};  // the safe area it was built for
  std::vector<Ref<Canvas>> canvases_;
  std::map<int, Pointer> pointers_;
  Ref<GameObject> hovered_;
  Ref<GameObject> focused_;
  std::vector<NavigationEvent> pending_navigation_;
};

}  // namespace engine
