#pragma once

// One part's schedule, as the game plays it: the part is run in the simulator on the given
// content (the real clip lengths), once per choice, and the times are read off the trace.
// Nothing is computed by a formula of its own.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "sim/content.h"
#include "sim/simulator.h"

namespace content_commands {

// Seconds from the part's start (the part controller's "Startlevel" line).
struct ChoiceTimeline {
  std::string choice;  // "right", "wrong", "wrong2"
  double tap = 0;      // on a slow-motion level the outcome then waits for the idle loop's end
  std::optional<double> outcome_shown;  // the outcome's first pictures replace the idle loop
  std::optional<double> tick;           // the part indicator's tick (right) or cross (wrong)
  std::optional<double> buttons_close;
  std::optional<double> panel_hidden;
  std::optional<double> success;    // the success screen (part 3)
  std::optional<double> next_part;  // the next part starts (parts 1 and 2)
  std::optional<double> game_over;  // the game-over screen
};

struct PartTimeline {
  int level = 0, part = 0;
  std::optional<double> walk_start;  // part 1 only
  std::optional<double> idle_start;
  std::vector<double> hand_overs;  // idle players switching, before the tap
  std::optional<double> panel_shown;
  std::vector<ChoiceTimeline> choices;
};

struct TimelineRequest {
  int level = 0, part = 0;
  double tap_after = 1;  // the tap comes this long after the choice panel shows
  sim::SimOptions options;
};

// Runs the part once per choice; an error when the part never reached its choices (or a
// choice played no clip).
engine::Result<PartTimeline> compute_timeline(const TimelineRequest& request,
                                              const sim::Content& content);

// The table and the text chart.
void print_timeline(const PartTimeline& timeline, double tap_after, std::ostream& out);

}  // namespace content_commands
