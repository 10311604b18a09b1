/*
 * Reports progress to a stream in one of two ways chosen at construction: a bar redrawn over
 * itself, or plain lines. Both ways share the counts and the time estimate in update, but each
 * keeps its own state to decide which calls to skip. finish belongs after the last update, as it
 * moves the cursor off the bar's line.
 */
#include "tools/content/progress_bar.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace content {

ProgressBar::ProgressBar(std::ostream& out, bool terminal, std::string label)
    : out_(out), terminal_(terminal), label_(std::move(label)) {}

std::string ProgressBar::clock_text(double seconds) {
  long s = std::lround(std::max(0.0, seconds));
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

void ProgressBar::update(int done, int total, double work,
                         std::chrono::steady_clock::duration elapsed, bool force) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double fraction = total > 0 ? double(done) / total : 1;
  // Elapsed time over the share done is the expected total: 30 s at work 0.25 gives 120 s, of
  // which 90 s are left.
  std::string left = work > 0.01 && done < total ? clock_text(seconds / work * (1 - work)) : "-";
  if (done >= total) left = "0:00";
  char counts[64];
  std::snprintf(counts, sizeof counts, "%d/%d", done, total);
  if (!terminal_) {
    // last_tenth_ starts at -1, so the first call prints even at 0.
    int tenth = static_cast<int>(fraction * 10);
    if (tenth == last_tenth_ && !force) return;
    last_tenth_ = tenth;
    out_ << label_ << ": " << counts << "  " << clock_text(seconds) << " elapsed  " << left
         << " left\n"
         << std::flush;
    return;
  }
  auto now = std::chrono::steady_clock::now();
  if (!force && drawn_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  drawn_ = true;
  constexpr int kWidth = 30;
  int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '-');
  out_ << "\r" << label_ << " [" << bar << "] " << counts << "  " << clock_text(seconds)
       << " elapsed  " << left << " left \x1b[K" << std::flush;
}

void ProgressBar::finish() {
  if (terminal_ && drawn_) out_ << "\n" << std::flush;
}

}  // namespace content
