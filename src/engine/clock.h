#pragma once

// Frame clocks. The engine asks its clock once per frame how much time has passed.

#include <chrono>

namespace engine {

// Due times within this of the frame time count as reached, so that sums of frame steps
// (1/60 s each) meet delays written in whole or decimal seconds on the expected frame.
inline constexpr double kTimeEpsilon = 1e-9;

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the previous call (the first call: since construction).
  virtual double advance() = 0;
};

// Simulated time: every frame lasts exactly `step` seconds. Deterministic.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(double step = 1.0 / 60.0) : step_(step) {}
  double advance() override { return step_; }
  double step() const { return step_; }

 private:
  double step_;
};

// Wall-clock time for the window build. Long stalls (a debugger, a dragged window) are
// capped so that timers do not all fire in one frame.
class RealClock final : public Clock {
 public:
  explicit RealClock(double max_step = 0.25) : max_step_(max_step), last_(now()) {}
  double advance() override {
    auto t = now();
    double d = std::chrono::duration<double>(t - last_).count();
    last_ = t;
    return d > max_step_ ? max_step_ : d;
  }

 private:
  static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
  double max_step_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace engine
