#pragma once

#include <functional>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class GameObject;

// Moves objects over time; linear ease. Advanced once a frame by the engine.
class Tweener {
 public:
  virtual ~Tweener() = default;
  // Moves `object` to the world position `target` over `duration` seconds.
  virtual void move_to(GameObject& object, Vec3 target, double duration,
                       std::function<void()> on_complete = {}) = 0;
  // Moves `object` onto `target`'s world position (read when the move ends).
  virtual void move_onto(GameObject& object, GameObject& target, double duration,
                         std::function<void()> on_complete = {}) = 0;
  // Stops every move of `object` without running their completion actions.
  virtual void kill(GameObject& object) = 0;
  virtual void advance(double delta) = 0;
};

}  // namespace engine
