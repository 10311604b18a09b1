#pragma once

// Small helpers for the scene references the game holds: a reference that has gone empty
// (its object destroyed) is simply left alone.

#include "engine/game_object.h"
#include "engine/object.h"

namespace game {

inline void set_active(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->set_active(active);
}

// Active in the scene: the object and all its parents.
inline bool active(const engine::Ref<engine::GameObject>& object) {
  return object && object->active_in_hierarchy();
}

}  // namespace game
