/*
 * Measures when things happen in one part of a level by playing it in the simulator and reading
 * the trace. compute_timeline makes one run without a tap for the idle loop and one more for each
 * choice; each run is a generated script in two pieces, with the clock read between them to get
 * the time of the tap. The trace is split into lines, and the first matching event after the
 * part's start gives each time. print_timeline then turns the result into a table and a text
 * chart.
 */
#include "content/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "game/content/media_catalogue.h"
#include "sim/preference_stores.h"
#include "sim/script.h"

namespace content_commands {

namespace {

// A line such as "12.5 active maincanvas/s1 1" is split at its first two spaces into 12.5,
// "active" and "maincanvas/s1 1".
struct TraceLine {
  double at = 0;
  std::string kind;  // "log", "active", "video" …
  std::string rest;
};

// Lines with no space, or whose first word does not start with a number, are passed over, so other
// text in the trace does no harm.
std::vector<TraceLine> read_trace(const std::string& text) {
  std::vector<TraceLine> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto first = line.find(' ');
    if (first == std::string::npos) continue;
    auto second = line.find(' ', first + 1);
    TraceLine t;
    try {
      t.at = std::stod(line.substr(0, first));
    } catch (const std::exception&) {
      continue;
    }
    t.kind = line.substr(first + 1,
                         second == std::string::npos ? std::string::npos : second - first - 1);
    t.rest = second == std::string::npos ? "" : line.substr(second + 1);
    lines.push_back(std::move(t));
  }
  return lines;
}

// The log line that marks a part's start. The script waits for this text and the trace is searched
// for it, so it has to match the game's log to the letter.
std::string start_line(int level, int part) {
  return "Startlevel level " + std::to_string(level) + " part " + std::to_string(part);
}

// Takes in all of the part's videos, not just the outcomes, so the result is an upper bound. A
// clip the content lacks counts with its catalogue length.
double longest_outcome(const sim::Content& content, int level, int part) {
  double longest = 0;
  for (const auto& asset : game::level_media(level)) {
    if (asset.part != part || asset.kind != game::MediaKind::Video) continue;
    std::optional<engine::VideoClip> clip;
    if (asset.home == game::MediaHome::ShippedFile) {
      clip = content.file(asset.shipped_path);
    } else if (auto pack = content.pack("set" + std::to_string(level))) {
      for (const auto& v : pack->videos) {
        if (v.name == asset.name) clip = v;
      }
    }
    longest = std::max(longest, clip ? clip->length() : asset.length);
  }
  return longest;
}

// The script, in two pieces: start at the level, take the right choice in the parts
// before, then the given choice `tap_after` seconds after this part's panel shows (the
// first piece ends with the tap); the second runs well past the part's end.
struct PartScript {
  std::string to_tap;
  std::string after_tap;
};

// An empty choice leaves out the tap: the first piece then ends tap_after seconds after the panel
// shows, and the idle loop simply goes on.
PartScript script_for(const TimelineRequest& r, const std::string& choice, const std::string& panel,
                      double run_for) {
  std::ostringstream s;
  // Automatic choosing carries the run through the earlier parts and is turned off once this
  // part's start is logged, so that it cannot tap in the part being measured. The `within` limits
  // make a run that gets stuck fail, where it would otherwise wait on.
  s << "pref set introplayed int 1\n"
    << "pref set currentlevel int " << r.level << "\n"
    << "launch\n"
    << "autochoose right after " << r.tap_after << "\n"
    << "until log \"" << start_line(r.level, r.part) << "\" within 900\n"
    << "autochoose off\n"
    << "until active " << panel << " within 120\n"
    << "wait " << r.tap_after << "\n"
    << (choice.empty() ? "" : "choose " + choice + "\n");
  // to_string writes six decimals, so 14.5 becomes "wait 14.500000".
  return {s.str(), "wait " + std::to_string(run_for) + "\n"};
}

// Level 2 part 3 looks for "Level2Part3_idelvid". The content's own clip is preferred, then the
// catalogue's length, and 6 seconds stand in when the level lists no such asset.
double idle_length(const sim::Content& content, int level, int part) {
  std::string name = "Level" + std::to_string(level) + "Part" + std::to_string(part) + "_idelvid";
  for (const auto& asset : game::level_media(level)) {
    if (asset.name != name) continue;
    if (asset.home == game::MediaHome::ShippedFile) {
      if (auto clip = content.file(asset.shipped_path)) return clip->length();
    } else if (auto pack = content.pack("set" + std::to_string(level))) {
      for (const auto& v : pack->videos) {
        if (v.name == name) return v.length();
      }
    }
    return asset.length;
  }
  return 6;
}

// One run of a part's script: its trace, and the time of the tap (the simulator's clock
// once the first piece, which ends with it, has run; the trace's times are that clock's).
struct PartRun {
  std::string trace;
  double tap_at = 0;
};

engine::Result<PartRun> run(const TimelineRequest& request, const sim::Content& content,
                            const PartScript& script) {
  // Both pieces are parsed before the simulator is made, so a malformed script is reported without
  // playing anything.
  auto to_tap = sim::parse_script(script.to_tap);
  auto after_tap = sim::parse_script(script.after_tap);
  for (const auto* parsed : {&to_tap, &after_tap}) {
    if (parsed->error) return engine::Error{"internal script: " + parsed->error->message};
  }
  std::ostringstream out;
  auto store = sim::make_memory_store();
  std::optional<sim::ScriptFailure> failure;
  PartRun result;
  {
    // The store and the output stream are declared outside this block because the simulator is
    // given both and must not outlive them.
    sim::Simulator simulator(request.options, content, *store, out);
    failure = simulator.run(to_tap.script);
    result.tap_at = simulator.now();
    // The second piece goes to the same simulator, so play continues from the tap; it is skipped
    // if the first one failed.
    if (!failure) failure = simulator.run(after_tap.script);
  }
  if (failure) return engine::Error{"the part did not reach its choices: " + failure->message};
  result.trace = out.str();
  return result;
}

// Fills in the idle side of the timeline, from the part's start to the next "Startlevel" line. The
// walk, the idle loop and the panel keep their first time, while each change of players is added
// to the list.
void read_idle(const std::vector<TraceLine>& lines, const TimelineRequest& r,
               const std::string& panel, PartTimeline& timeline) {
  auto start = std::find_if(lines.begin(), lines.end(), [&](const TraceLine& t) {
    return t.kind == "log" && t.rest == start_line(r.level, r.part);
  });
  if (start == lines.end()) return;
  for (auto it = std::next(start); it != lines.end(); ++it) {
    // Seconds since the part's start, to the millisecond: 40.1234 after a start at 30 gives
    // 10.1234, kept as 10.123.
    const double at = std::round((it->at - start->at) * 1000) / 1000;
    const auto& rest = it->rest;
    if (it->kind == "log" && rest.starts_with("Startlevel ")) break;
    if (it->kind == "video" && rest.find("/walk0 play ") != std::string::npos &&
        !timeline.walk_start) {
      timeline.walk_start = at;
    } else if (it->kind == "video" && rest.find("/idelvid play ") != std::string::npos &&
               !timeline.idle_start) {
      timeline.idle_start = at;
    } else if (it->kind == "log" && rest == "switching players") {
      timeline.hand_overs.push_back(at);
    } else if (it->kind == "active" && rest == panel + " 1" && !timeline.panel_shown) {
      timeline.panel_shown = at;
    }
  }
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& s, const std::string& suffix) {
  // The length is tested first: with a shorter string the unsigned subtraction would wrap round
  // and compare would throw.
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Each run starts from a fresh simulator and store, so nothing carries over from one choice to the
// next. The first run that fails ends the whole computation with its error.
engine::Result<PartTimeline> compute_timeline(const TimelineRequest& request,
                                              const sim::Content& content) {
  // Must not exceed 3, the number of entries in the roles below, which are indexed by choice.
  const int choices = game::choice_count(request.level, request.part);
  const std::vector<std::pair<std::string, std::string>> roles = {
      {"right", "r0"}, {"wrong", "w0"}, {"wrong2", "wrong2"}};
  // The 8 seconds on top leave room for what follows the clip: with a longest clip of 12 seconds,
  // the run goes on for 20 after the tap.
  const double run_for = longest_outcome(content, request.level, request.part) + 8;
  const std::string panel = choices == 3 ? "maincanvas/s2" : "maincanvas/s1";
  const std::string indicator = "maincanvas/succes" + std::to_string(request.part);

  PartTimeline timeline{request.level, request.part, {}, {}, {}, {}, {}};
  // A first run with no tap shows the idle loop going round; one run per choice follows.
  for (int c = -1; c < choices; ++c) {
    if (c < 0) {
      // Twice the idle clip and a second more lets the loop come round: a 6 second clip is watched
      // for 13 seconds.
      auto idle = idle_length(content, request.level, request.part);
      const PartRun idle_run =
          TRY(run(request, content, script_for(request, "", panel, 2 * idle + 1)));
      read_idle(read_trace(idle_run.trace), request, panel, timeline);
      if (!timeline.panel_shown)
        return engine::Error{"the part never showed its choices (a clip missing or too short?)"};
      continue;
    }
    // Choice 0 is "right", whose clip plays in slot "r0"; the slot's name is what the trace is
    // searched for below.
    const auto& [choice, slot] = roles[static_cast<std::size_t>(c)];
    const PartRun choice_run =
        TRY(run(request, content, script_for(request, choice, panel, run_for)));
    auto lines = read_trace(choice_run.trace);
    auto start = std::find_if(lines.begin(), lines.end(), [&](const TraceLine& t) {
      return t.kind == "log" && t.rest == start_line(request.level, request.part);
    });
    if (start == lines.end()) return engine::Error{"the part did not start"};
    const double t0 = start->at;
    ChoiceTimeline ct;
    ct.choice = choice;
    ct.tap = std::round((choice_run.tap_at - t0) * 1000) / 1000;
    // The outcome clip starts at the tap, or on a slow-motion level at the end of the idle
    // loop on screen, and shows once its first pictures are up.
    const std::string outcome = "videocanvas/partctrl/" + slot;
    bool played = false;
    for (auto it = std::next(start); it != lines.end(); ++it) {
      // Trace times have been through text, so an event at the very moment of the tap may read a
      // hair earlier than the clock did. The small margin keeps it in.
      if (it->at < choice_run.tap_at - 1e-6) continue;
      const double at = std::round((it->at - t0) * 1000) / 1000;
      const auto& rest = it->rest;
      // Nothing is recorded until the outcome clip has begun to play, so changes to the panel or
      // the players before that are not taken for results of the choice.
      if (!played) {
        played = it->kind == "video" && starts_with(rest, outcome + " play ");
        continue;
      }
      // After a right choice in part 2, the start of part 3 is the next part. Any other start ends
      // the reading without setting a time.
      if (it->kind == "log" && starts_with(rest, "Startlevel ")) {
        if (choice == "right" && rest == start_line(request.level, request.part + 1))
          ct.next_part = at;
        break;  // a new part (or the same one again after the game over): this one is over
      }
      // Its display is shown (it may still be from the part before) and the idle players
      // put away, in the frame its first pictures are up.
      if (!ct.outcome_shown &&
          ((it->kind == "display" && rest == outcome + " 1") ||
           (it->kind == "active" && (rest == "videocanvas/partctrl/idelvid 0" ||
                                     rest == "videocanvas/partctrl/idelvid02 0")))) {
        ct.outcome_shown = at;
      }
      // One field serves both marks, the tick and the cross; print_timeline tells them apart by
      // the choice's name.
      if (!ct.tick && it->kind == "active" &&
          (rest == indicator + "/tick 1" || rest == indicator + "/cross 1")) {
        ct.tick = at;
      }
      // The first button of the panel to have its mark switched off gives the time; which button
      // it was does not matter.
      if (!ct.buttons_close && it->kind == "active" && starts_with(rest, panel + "/") &&
          ends_with(rest, "/mark 0")) {
        ct.buttons_close = at;
      }
      if (!ct.panel_hidden && it->kind == "active" && rest == panel + " 0") ct.panel_hidden = at;
      if (!ct.success && it->kind == "active" && rest == "maincanvas/levelsucces 1")
        ct.success = at;
      if (!ct.game_over && it->kind == "active" && rest == "maincanvas/gameover 1")
        ct.game_over = at;
    }
    // Without the clip the row would be all blanks, which could pass for a real result, so it is
    // an error.
    if (!played) return engine::Error{"the " + choice + " choice played no clip"};
    timeline.choices.push_back(ct);
  }
  return timeline;
}

namespace {

// Three decimals, matching the millisecond rounding of the stored times; a time that was never set
// shows as "-".
std::string time_text(const std::optional<double>& t) {
  if (!t) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", *t);
  return text;
}

// A row of the chart: `width` columns over [0, end] seconds, marks at given times.
struct Row {
  std::string text;
  double end;
  int width;
  Row(double end_seconds, int columns)
      : text(static_cast<std::size_t>(columns), ' '), end(end_seconds), width(columns) {}
  // Adding 0.5 before the cast rounds to the nearest column: with 61 columns over 20 seconds, 7.3
  // gives 21.9, then 22.4, so column 22. Times outside the range land on the first or last column.
  // The end must be above zero.
  int column(double t) const {
    return std::clamp(static_cast<int>(t / end * (width - 1) + 0.5), 0, width - 1);
  }
  // Both end columns are filled, so equal times still draw one character; a start past the end
  // draws nothing.
  void span(double from, double to, char c) {
    for (int i = column(from); i <= column(to); ++i) text[static_cast<std::size_t>(i)] = c;
  }
  // An unset time draws nothing. A mark replaces what its column held, so spans have to be drawn
  // before marks, and of two marks in one column the later call shows.
  void mark(const std::optional<double>& t, char c) {
    if (t) text[static_cast<std::size_t>(column(*t))] = c;
  }
};

}  // namespace

// Writes the idle times, then a table with a row for each choice, then a chart of the same times
// on a shared scale. The table is printed in the loop that also finds the chart's end.
void print_timeline(const PartTimeline& tl, double tap_after, std::ostream& out) {
  out << "Level " << tl.level << " part " << tl.part << ": " << tl.choices.size()
      << " choices; seconds from the part's start, the tap " << tap_after
      << " s after the panel shows\n\n";
  out << "  walk starts           " << time_text(tl.walk_start) << "\n"
      << "  idle loop starts      " << time_text(tl.idle_start) << "\n";
  out << "  choice panel shows    " << time_text(tl.panel_shown) << "\n";
  for (double h : tl.hand_overs) out << "  idle hand-over        " << time_text(h) << "\n";
  out << "\n";

  char header[256];
  std::snprintf(header, sizeof header, "  %-7s %8s %8s %8s %8s %8s %8s %8s\n", "choice", "tap",
                "outcome", "tick", "buttons", "panel", "success", "gameover");
  out << header;
  // The second heading line uses the same field widths as the first and as the rows, which keeps
  // the columns in line.
  std::snprintf(header, sizeof header, "  %-7s %8s %8s %8s %8s %8s %8s %8s\n", "", "", "shows", "",
                "close", "hidden", "/next", "");
  out << header;
  // Starting at 1 keeps the end above zero even with no choices, as the chart divides by it.
  double end = 1;
  for (const auto& c : tl.choices) {
    // One column serves both endings: the level's success if there was one, else the start of the
    // next part.
    auto finish = c.success ? c.success : c.next_part;
    char row[256];
    std::snprintf(row, sizeof row, "  %-7s %8s %8s %8s %8s %8s %8s %8s\n", c.choice.c_str(),
                  time_text(c.tap).c_str(), time_text(c.outcome_shown).c_str(),
                  time_text(c.tick).c_str(), time_text(c.buttons_close).c_str(),
                  time_text(c.panel_hidden).c_str(), time_text(finish).c_str(),
                  time_text(c.game_over).c_str());
    out << row;
    // Unset times count as 0 here, so they never lengthen the chart.
    for (auto t :
         {c.tap, c.outcome_shown.value_or(0), c.tick.value_or(0), c.buttons_close.value_or(0),
          c.panel_hidden.value_or(0), finish.value_or(0), c.game_over.value_or(0)}) {
      end = std::max(end, t);
    }
  }
  // Rounded up to a multiple of 5 so that the last label falls on the chart's edge: 17.2 becomes
  // 20.
  end = std::ceil(end / 5) * 5;
  // 61 columns make 60 steps: with an end of 20 a second is 3 columns wide, and the label "5"
  // stands at column 15.
  const int width = 61;
  out << "\n";
  // The last label starts in the last column, so the 4 extra places hold the rest of its digits.
  std::string scale(static_cast<std::size_t>(width) + 4, ' ');
  for (int s = 0; s <= static_cast<int>(end); s += 5) {
    auto label = std::to_string(s);
    int col = static_cast<int>(s / end * (width - 1) + 0.5);
    for (std::size_t k = 0; k < label.size(); ++k) {
      scale[static_cast<std::size_t>(col) + k] = label[k];
    }
  }
  while (!scale.empty() && scale.back() == ' ') scale.pop_back();
  // The 8 spaces match the width of the row labels below, which puts the scale right above the
  // chart's columns.
  out << "  " << std::string(8, ' ') << scale << " s\n";
  // The end comes from the choices' times alone, so an idle event later than that is drawn in the
  // last column.
  Row idle(end, width);
  // If the idle loop never started, the walk is drawn as a single column at its start.
  if (tl.walk_start) idle.span(*tl.walk_start, tl.idle_start.value_or(*tl.walk_start), '=');
  if (tl.idle_start)
    idle.span(*tl.idle_start, tl.hand_overs.empty() ? end : tl.hand_overs.back(), '~');
  for (double h : tl.hand_overs) idle.mark(h, '|');
  idle.mark(tl.panel_shown, 'P');
  out << "  "
      << "walk/idl" << idle.text << "\n";
  for (const auto& c : tl.choices) {
    Row row(end, width);
    // Unlike the table's column, this also accepts the game over, so the line of a wrong choice
    // reaches its "G". With no ending at all the line is one column, which the "T" then covers.
    auto finish = c.success ? c.success : c.next_part ? c.next_part : c.game_over;
    row.span(c.tap, finish.value_or(c.tap), '-');
    row.mark(c.tap, 'T');
    row.mark(c.tick, c.choice == "right" ? 'v' : 'x');
    row.mark(c.buttons_close, 'c');
    row.mark(c.panel_hidden, 'h');
    row.mark(c.success ? c.success : c.next_part, 'S');
    row.mark(c.game_over, 'G');
    char label[16];
    // Padded to 8 characters like "walk/idl" above, so that the chart's rows start in the same
    // column.
    std::snprintf(label, sizeof label, "%-8s", c.choice.c_str());
    out << "  " << label << row.text << "\n";
  }
  out << "\n  = walk  ~ idle loop  | hand-over  P panel  T tap  v tick  x cross  c buttons close"
         "  h panel hidden  S success/next part  G game over\n";
}

}  // namespace content_commands
