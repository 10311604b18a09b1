#include "backends/common/linear_tweener.h"

#include <algorithm>

#include "engine/clock.h"  // kTimeEpsilon: a time that close to an end counts as reached

namespace engine::common {

void LinearTweener::move_to(GameObject& object, Vec3 target, double duration,
                            std::function<void()> on_complete) {
  add(object, target, nullptr, duration, std::move(on_complete));
}

void LinearTweener::move_onto(GameObject& object, GameObject& target, double duration,
                              std::function<void()> on_complete) {
  add(object, target.world_position(), &target, duration, std::move(on_complete));
}

void LinearTweener::add(GameObject& object, Vec3 target, GameObject* following, double duration,
                        std::function<void()> on_complete) {
  auto move = std::make_unique<Move>();
  move->object = Ref<GameObject>(object);
  move->start = object.world_position();
  move->target = target;
  move->following = Ref<GameObject>(following);
  move->duration = duration;
  move->on_complete = std::move(on_complete);
  moves_.push_back(std::move(move));
}

void LinearTweener::kill(GameObject& object) {
  for (auto& move : moves_) {
    if (move->object.get() == &object) move->ended = true;
  }
}

void LinearTweener::advance(double delta) {
  if (advancing_) return;  // an advance asked for by a completion action: nothing to do
  advancing_ = true;
  // Only the moves present now; completion actions may add moves (they wait for the next
  // advance) or kill some (marked ended, skipped below). Indexes stay valid as moves_ grows.
  const std::size_t count = moves_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Move& move = *moves_[i];
    if (move.ended) continue;
    GameObject* object = move.object.get();
    if (!object) {
      move.ended = true;
      continue;
    }
    if (GameObject* followed = move.following.get()) move.target = followed->world_position();
    move.elapsed += delta;
    const bool finished = move.elapsed + kTimeEpsilon >= move.duration;
    const float t = finished ? 1.0f : static_cast<float>(move.elapsed / move.duration);
    object->set_world_position(finished ? move.target
                                        : move.start + (move.target - move.start) * t);
    if (!finished) continue;
    move.ended = true;
    if (auto on_complete = std::move(move.on_complete)) on_complete();
  }
  std::erase_if(moves_, [](const std::unique_ptr<Move>& move) { return move->ended; });
  advancing_ = false;
}

std::size_t LinearTweener::active_count() const {
  return std::count_if(moves_.begin(), moves_.end(), [](const std::unique_ptr<Move>& move) {
    return !move->ended && move->object;
  });
}

}  // namespace engine::common
