#pragma once

// Headless (and default) tweener: straight-line moves on simulated time.
//
// Implements: Tweener. A move starts from the object's world position when it is asked
// for and reaches the target after `duration` seconds of `advance`, moving linearly;
// then its completion action runs. `move_onto` aims at the target object's world position
// as of each advance (its last known position once that object is destroyed). A move whose
// object is destroyed is dropped quietly, without its completion action. Moves asked for
// during an advance (by a completion action, say) begin at the next advance. Several moves
// of one object all apply, the latest asked for last.
//
// Does not implement: easing curves other than linear, rotation or scale.

#include <functional>
#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "engine/platform/tweening.h"

namespace engine::common {

class LinearTweener final : public Tweener {
 public:
  void move_to(GameObject& object, Vec3 target, double duration,
               std::function<void()> on_complete = {}) override;
  void move_onto(GameObject& object, GameObject& target, double duration,
                 std::function<void()> on_complete = {}) override;
  void kill(GameObject& object) override;
  void advance(double delta) override;

  // Moves still running (for tests and tools).
  std::size_t active_count() const;

 private:
  struct Move {
    Ref<GameObject> object;
    Vec3 start;
    Vec3 target;                // fixed, or the followed object's last known position
    Ref<GameObject> following;  // empty for a fixed target
    double duration = 0;
    double elapsed = 0;
    std::function<void()> on_complete;
    bool ended = false;
  };

  void add(GameObject& object, Vec3 target, GameObject* following, double duration,
           std::function<void()> on_complete);

  std::vector<std::unique_ptr<Move>> moves_;
  bool advancing_ = false;
};

}  // namespace engine::common
