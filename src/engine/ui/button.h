#pragma once

// A clickable control. A click calls its listeners in the order they were added, if the
// button is interactable; a non-interactable button still catches the click (nothing
// behind it receives it) but calls nothing.

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/click_handler.h"

namespace engine {

class Button final : public Component, public ClickHandler {
 public:
  using ListenerId = int;

  // How a renderer tints the graphics on the button's object in each state: multiplied
  // into their own colour. Looks only; clicks do not depend on them.
  struct StateTints {
    Color normal = Color::white();
    Color highlighted{1, 0.96f, 0.86f, 1};  // hovered by the mouse, or holding the focus
    Color pressed{0.78f, 0.78f, 0.78f, 1};
    Color disabled{0.6f, 0.6f, 0.6f, 0.5f};
  };
  const StateTints& tints() const { return tints_; }
  void set_tints(const StateTints& tints) { tints_ = tints; }

  bool interactable() const { return interactable_; }
  void set_interactable(bool on) { interactable_ = on; }
  // The button that backs out of its screen or popup (BACK, close, OK): Escape and a
  // controller's B press the topmost one a tap could reach.
  bool back() const { return back_; }
  void set_back(bool on) { back_ = on; }

  ListenerId add_listener(std::function<void()> listener);
  void remove_listener(ListenerId id);
  void remove_all_listeners();
  std::size_t listener_count() const { return listeners_.size(); }

  // Clicks the button from code: the listeners run if it is interactable. Listeners added
  // or removed by a listener take effect from the next click. Returns whether they ran.
  bool click();

  void on_pointer_click() override { click(); }

 private:
  bool interactable_ = true;
  bool back_ = false;
  StateTints tints_;
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  ListenerId next_id_ = 1;
};

}  // namespace engine
