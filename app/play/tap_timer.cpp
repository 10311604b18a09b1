/*
 * Holds at most one pending measurement: an outcome slot that starts to play opens it with the
 * frame's start time, and it closes when a presented frame drew that player or when the player
 * stops first.
 */
#include "play/tap_timer.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/media/video_player.h"
#include "game/content/media_names.h"

namespace play {

namespace {

// The outcome slots: the right clip and the two wrong ones.
bool outcome_slot(std::string_view name) {
  const auto& slots = game::media_names::kSlots;
  // Searches indices 2, 3 and 4; the end is exclusive.
  return std::find(slots.begin() + 2, slots.begin() + 5, name) != slots.begin() + 5;
}

}  // namespace

void TapTimer::on_video_play(const engine::VideoPlayer& player, std::string_view /*what*/) {
  if (!outcome_slot(player.game_object().name())) return;
  outcome_ = &player;
  tap_ = frame_start_;
}

void TapTimer::on_video_stop(const engine::VideoPlayer& player) {
  if (&player == outcome_) outcome_ = nullptr;
}

double TapTimer::presented(const std::unordered_set<const engine::VideoPlayer*>& drawn,
                           Clock::time_point now) {
  if (!outcome_ || !drawn.count(outcome_)) return -1;
  // Cleared so that later frames drawing the same clip add no second latency.
  outcome_ = nullptr;
  const double ms = std::chrono::duration<double, std::milli>(now - tap_).count();
  latencies_.push_back(ms);
  return ms;
}

}  // namespace play
