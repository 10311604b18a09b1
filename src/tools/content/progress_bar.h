#pragma once

// A one-line progress bar on a terminal ("[#####-----] 120/470  0:42 elapsed  1:10 left"),
// redrawn in place; on anything else (a log, a CI job) one line at every tenth instead.

#include <chrono>
#include <iosfwd>
#include <string>

namespace content {

class ProgressBar {
 public:
  ProgressBar(std::ostream& out, bool terminal, std::string label);

  // `done` of `total` after `elapsed`; the time left is estimated from `fraction`, the
  // share of the work done. Cheap to call often (draws at most 10 times a second).
  void update(int done, int total, double fraction, std::chrono::steady_clock::duration elapsed,
              bool force = false);
  // Ends the bar's line.
  void finish();

  static std::string clock_text(double seconds);  // "1:05", "1:02:03"

 private:
  std::ostream& out_;
  bool terminal_;
  std::string label_;
  int last_tenth_ = -1;
  std::chrono::steady_clock::time_point last_draw_{};
  bool drawn_ = false;
};

}  // namespace content
