#include "game/playback/partctrl.h"

#include <string>

namespace game {

namespace {
// Child indexes of the outcome slots.
constexpr int kOutcomeSlots[] = {2, 3, 4, 5, 6};
}  // namespace

void partctrl::Startlevel() {
  ++start_count_;
  log("Startlevel level " + std::to_string(levelno) + " part " + std::to_string(partno));
}

void partctrl::cleanvideoarray() {
  cancel_invoke();
  partvideos.clear();
  if (s1) s1->set_active(false);
  if (s2) s2->set_active(false);
}

void partctrl::disableremainingvideos() {
  auto& self = game_object();
  for (int index : kOutcomeSlots) {
    if (static_cast<std::size_t>(index) < self.child_count()) self.child(index).set_active(false);
  }
}

}  // namespace game
