#pragma once

// Times a choice from the player's tap to the first presented frame that shows its outcome
// clip, for the benchmark that holds this latency down. The tap is dispatched at the start
// of the frame in which the outcome slot starts playing (a choice's click handler loads and
// plays its clip at once), so that frame's start is the tap's time; the latency ends when
// a presented frame drew the slot's own picture.

#include <chrono>
#include <unordered_set>
#include <vector>

#include "engine/observer.h"

namespace engine {
class VideoPlayer;
}

namespace play {

class TapTimer : public engine::EngineObserver {
 public:
  using Clock = std::chrono::steady_clock;

  // The start of a frame, before its input is dispatched.
  void frame_started(Clock::time_point now) { frame_start_ = now; }
  // After a frame was presented with these players' pictures drawn; the latency in
  // milliseconds when it ends one, else a negative number.
  double presented(const std::unordered_set<const engine::VideoPlayer*>& drawn,
                   Clock::time_point now);

  void on_video_play(const engine::VideoPlayer& player, std::string_view what) override;
  void on_video_stop(const engine::VideoPlayer& player) override;

  // Every latency measured so far, in milliseconds.
  const std::vector<double>& latencies() const { return latencies_; }

 private:
  Clock::time_point frame_start_{};
  Clock::time_point tap_{};
  const engine::VideoPlayer* outcome_ = nullptr;
  std::vector<double> latencies_;
};

}  // namespace play
