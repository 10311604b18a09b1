#pragma once

// One seed of the soak: a random player on the real "Game" scene, headless, driven through
// the simulator's own commands so that every run is a script that `glimmerfen sim` replays
// exactly. It picks choices, continue or no thanks, next, retry, home, levels on the map
// and popup answers, opens the settings, turns autoplay, and taps anywhere, at random
// moments; after every step it checks that the player has a way on.

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct SoakOptions {
  std::uint64_t seed = 0;
  int levels = 20;  // the run ends once this many levels have been passed (20: the game's end)
  double time_limit = 6 * 3600;  // simulated seconds; a run still going then just ends
};

struct SoakResult {
  bool dead_end = false;
  std::string message;                  // what was wrong, at which moment
  std::vector<std::string> script;      // the run as a script for `glimmerfen sim --seed N`
  std::vector<std::string> trace_tail;  // the trace's last lines before the fault
  int levels_passed = 0;
  double simulated_seconds = 0;
};

SoakResult run_soak(const SoakOptions& options);

}  // namespace soak
