// timeline: the schedule it prints is the one the simulator's trace shows for the same part.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "content/sample_content.h"
#include "game/content/media_catalogue.h"
#include "tools/content/sample_media.h"

namespace content {
namespace {

// Returns what the command writes to standard output; error output is included only if the command
// redirects it. If the pipe cannot be opened, the text is empty and *status keeps its old value,
// which is why callers start it at -1.
std::string run(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), n);
  int result = pclose(pipe);
  // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
  if (status) *status = WEXITSTATUS(result);
  return output;
}

// The timeline's table: choice → its columns (tap, outcome, tick, buttons, panel, success, game
// over).
std::map<std::string, std::vector<std::string>> timeline_rows(const std::string& text) {
  std::map<std::string, std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    // Rows are known by their first word, which skips the heading and other text.
    if (first != "right" && first != "wrong" && first != "wrong2") continue;
    std::vector<std::string> columns;
    for (std::string w; words >> w;) columns.push_back(w);
    // Exactly seven columns are required, so a sentence that happens to start with "right" is
    // unlikely to pass as a row. The test's indices count from 0 after the choice: 2 is the tick,
    // 5 the success screen, 6 the game over.
    if (columns.size() == 7) rows[first] = columns;
  }
  return rows;
}

// Seconds from the part's start to the first trace line after it that equals `event`.
double trace_time(const std::string& trace, const std::string& start, const std::string& event) {
  std::istringstream in(trace);
  std::string line;
  double t0 = -1;
  // Each line is a time, a space and the event. With the start at 100.0 and the event at 119.5 the
  // result is 19.5. An event seen before the start is ignored, and the rest of the line has to
  // match in full, so "… 1" does not match "… 10".
  while (std::getline(in, line)) {
    auto space = line.find(' ');
    // Throws on a line that does not begin with a number, so the trace must hold nothing else.
    double at = std::stod(line.substr(0, space));
    std::string rest = line.substr(space + 1);
    if (t0 < 0 && rest == "log " + start)
      t0 = at;
    else if (t0 >= 0 && rest == event)
      return at - t0;
  }
  ADD_FAILURE() << "no '" << event << "' after '" << start << "' in the trace";
  return -1;
}

// Plays level 4 with right choices made automatically until part 3 starts, then turns that off so
// the given choice decides the outcome. `until` names the object whose activation ends the wait;
// the 3 s after it let the trace run on a little. The script is deleted once the run is over, and
// its name holds the choice and the process id.
std::string simulate(const std::string& choice, const std::string& until) {
  auto script = std::filesystem::temp_directory_path() /
                ("glimmerfen-timeline-" + choice + "-" + std::to_string(::getpid()) + ".sim");
  std::ofstream(script) << "pref set introplayed int 1\n"
                           "pref set currentlevel int 4\n"
                           "launch\n"
                           "autochoose right\n"
                           "until log \"Startlevel level 4 part 3\" within 900\n"
                           "autochoose off\n"
                           "until active maincanvas/s2 within 60\n"
                           "wait 1\n"
                           "choose "
                        << choice
                        << "\n"
                           "until active "
                        << until
                        << " within 60\n"
                           "wait 3\n";
  auto trace = run(std::string(GLIMMERFEN_EXE) + " sim " + script.string());
  std::filesystem::remove(script);
  return trace;
}

// A column that holds no number makes stod throw, which fails the test.
double number(const std::string& column) {
  return std::stod(column);
}

TEST(Timeline, LevelFourPartThreeMatchesASimulatorTrace) {
  int status = -1;
  auto text = run(std::string(GLIMMERFEN_EXE) + " timeline 4 3", &status);
  ASSERT_EQ(status, 0) << text;
  auto rows = timeline_rows(text);
  ASSERT_EQ(rows.size(), 3u) << text;  // three choices in level 4 part 3

  const std::string start = "Startlevel level 4 part 3";
  auto right = simulate("right", "maincanvas/levelsucces");
  // One frame at 60 Hz, about 0.0167 s, plus a little for rounding in the printed times.
  const double frame = 1.0 / 60 + 1e-6;
  EXPECT_NEAR(number(rows["right"][2]),
              trace_time(right, start, "active maincanvas/succes3/tick 1"), frame);
  EXPECT_NEAR(number(rows["right"][5]), trace_time(right, start, "active maincanvas/levelsucces 1"),
              frame);
  EXPECT_NEAR(number(rows["right"][0]),
              trace_time(right, start, "video videocanvas/partctrl/r0 play Level4Part3_r0"), frame);
  // Needs a run of its own, since each simulation makes only one choice in part 3.
  auto wrong = simulate("wrong", "maincanvas/gameover");
  EXPECT_NEAR(number(rows["wrong"][6]), trace_time(wrong, start, "active maincanvas/gameover 1"),
              frame);
  EXPECT_NEAR(number(rows["wrong"][2]),
              trace_time(wrong, start, "active maincanvas/succes3/cross 1"), frame);
  // The tick comes `timeofright` (19 s) after the right clip's first pictures.
  EXPECT_NEAR(number(rows["right"][2]) - number(rows["right"][1]), 19, frame);
}

// With --content the clips' real lengths count: a shorter right clip brings the success
// screen forward (it comes 1 s before the clip ends).
TEST(Timeline, TakesTheLengthsOfTheContentsClips) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("glimmerfen-timeline-content-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::copy(testing::tiny_sample(), dir, std::filesystem::copy_options::recursive);
  for (const auto& asset : game::media_catalogue()) {
    if (asset.name != "Level4Part3_r0") continue;
    auto shorter = asset;
    shorter.length = 24.8;
    auto made = make_sample_asset(shorter, testing::tiny_options(), dir / asset.content_path);
    ASSERT_TRUE(made.ok()) << made.error().message;
  }
  int status = -1;
  auto text = run(std::string(GLIMMERFEN_EXE) + " timeline 4 3 --content " + dir.string() + " 2>&1",
                  &status);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(status, 0) << text;
  auto rows = timeline_rows(text);
  ASSERT_EQ(rows.count("right"), 1u) << text;
  EXPECT_NEAR(number(rows["right"][5]) - number(rows["right"][1]), 24.8 - 1, 1.0 / 30) << text;
}

// Tries one step past each end: level 21, where the levels stop at 20, and part 0, where parts
// count from 1. Exit code 2 tells a refused option from a crash or a plain failure.
TEST(Timeline, ALevelOrPartOutOfRangeIsABadOption) {
  int status = -1;
  run(std::string(GLIMMERFEN_EXE) + " timeline 21 1 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
  run(std::string(GLIMMERFEN_EXE) + " timeline 4 0 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
}

// The time on the timeline's "choice panel shows" line.
double panel_time(const std::string& text) {
  const std::string label = "choice panel shows";
  auto at = text.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no panel line in\n" << text;
    return -1;
  }
  return std::stod(text.substr(at + label.size()));
}

// The tap is when the player taps, and the outcome shows when its first pictures replace the
// idle loop: at once after the tap, or on a slow-motion level (9 and 10) at the end of the idle
// loop on screen; after an odd number of hand-overs the second idle player is the one on
// screen.
TEST(Timeline, TheTapAndTheOutcomeAreWhenThePlayerSeesThem) {
  struct Case {
    int level, part;
    double tap_after;
    bool deferred;  // the outcome waits for the idle loop's end
  };
  const Case cases[] = {{1, 1, 1, false}, {1, 1, 7, false}, {9, 1, 1, true}, {10, 1, 3, true}};
  const double frame = 1.0 / 60 + 1e-6;
  for (const auto& c : cases) {
    std::ostringstream tap_after;
    tap_after << c.tap_after;
    SCOPED_TRACE("level " + std::to_string(c.level) + " part " + std::to_string(c.part) +
                 ", the tap " + tap_after.str() + " s after the panel");
    int status = -1;
    const std::string level = std::to_string(c.level), part = std::to_string(c.part);
    auto text = run(std::string(GLIMMERFEN_EXE) + " timeline " + level + " " + part +
                        " --tap-after " + tap_after.str(),
                    &status);
    ASSERT_EQ(status, 0) << text;
    auto rows = timeline_rows(text);
    ASSERT_EQ(rows.count("right"), 1u) << text;
    const auto& right = rows["right"];
    // The tap is handled in the frame after the wait.
    EXPECT_NEAR(number(right[0]), panel_time(text) + c.tap_after + 1.0 / 60, frame) << text;
    ASSERT_NE(right[1], "-") << text;

    auto script =
        std::filesystem::temp_directory_path() /
        ("glimmerfen-timeline-" + level + "-" + part + "-" + std::to_string(::getpid()) + ".sim");
    const std::string start = "Startlevel level " + level + " part " + part;
    std::ofstream(script) << "pref set introplayed int 1\n"
                          << "pref set currentlevel int " << level << "\n"
                          << "launch\nautochoose right\n"
                          << "until log \"" << start << "\" within 900\n"
                          << "autochoose off\nuntil active maincanvas/s1 within 60\n"
                          << "wait " << tap_after.str() << "\nchoose right\nwait 10\n";
    auto trace = run(std::string(GLIMMERFEN_EXE) + " sim " + script.string());
    std::filesystem::remove(script);
    const double shown = trace_time(trace, start, "display videocanvas/partctrl/r0 1");
    EXPECT_NEAR(number(right[1]), shown, frame) << text;
    if (c.deferred)
      EXPECT_GT(number(right[1]) - number(right[0]), 1) << text;
    else
      EXPECT_LT(number(right[1]) - number(right[0]), 0.2) << text;
  }
}

}  // namespace
}  // namespace content
