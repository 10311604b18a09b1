#include "engine/ui/button.h"

#include <algorithm>

namespace engine {

Button::ListenerId Button::add_listener(std::function<void()> listener) {
  ListenerId id = next_id_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Button::remove_listener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Button::remove_all_listeners() {
  listeners_.clear();
}

bool Button::click() {
  if (!interactable_) return false;
  // A copy: listeners may change the list, or destroy this button, while the click runs.
  auto listeners = listeners_;
  for (auto& [id, listener] : listeners) {
    if (listener) listener();
  }
  return true;
}

}  // namespace engine
