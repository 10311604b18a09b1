/*
 * Judges media files against what the game's timings, loops and choices need, and tells for each
 * fault what the player would notice and how to mend it. check_assets finds the files through a
 * locator, probes them on several threads, works out the commonest clip size and frame rate, and
 * then runs check_asset over the catalogue on the calling thread. check_asset moves from a missing
 * file through the general file rules to comparisons and timings, stopping where later tests would
 * mean nothing. The resulting list of problems is what the count, table and JSON writers take.
 */
#include "tools/content/content_check.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <tuple>

#include "game/state/datamanager.h"
#include "tools/content/worker_count.h"

namespace content {

namespace {

using game::MediaAsset;
using game::MediaKind;
using game::MediaRole;
using Severity = Problem::Severity;

// The idle players hand over this long before the idle clip ends (partctrl_idle.cpp).
constexpr double kHandOverLead = 0.35;
constexpr double kShortestOutcome = 4;  // the game-over screen comes 2 s before the end
constexpr double kShortestWalk = 1;     // the idle loop is called 1 s before the walk ends
// Lengths are compared with half a frame's slack at 30 fps, so rounding to frames is no fault.
constexpr double kSlack = 1.0 / 60;

std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

// Declared ahead because the effect texts below depend on it.
bool never_played(const MediaAsset& asset);

// What the game does when it cannot use the asset at all.
std::string unusable_effect(const MediaAsset& asset) {
  // There is no default, so a compiler that warns about unhandled enumerators points here when a
  // role is added. The return after the switch covers whatever matches no case.
  switch (asset.role) {
    case MediaRole::Walk:
      return asset.part == 1
                 ? "the part stalls at its start; after 10 s the player is taken to the level map"
                 : "nothing: the walk is loaded but only part 1 plays it";
    case MediaRole::Idle:
      return "the part stalls before its choices; after 10 s the player is taken to the level map";
    case MediaRole::Right:
    case MediaRole::Wrong:
    case MediaRole::SecondWrong:
      if (never_played(asset)) return "nothing: a two-choice part has no second wrong choice";
      return "that choice stalls the part; after 10 s the player is taken to the level map";
    case MediaRole::WrongLoop:
    case MediaRole::SecondWrongLoop:
      return never_played(asset) ? "nothing: a two-choice part has no second wrong choice"
                                 : "the game-over screen shows over a still picture";
    case MediaRole::Intro:
      return "the intro shows nothing and must be tapped away";
    case MediaRole::TailEnd:
      return "the tail end is skipped after a wait";
    case MediaRole::RightPicture:
    case MediaRole::WrongPicture:
    case MediaRole::SecondWrongPicture:
      if (never_played(asset)) return "nothing: a two-choice part has no second wrong button";
      return "the choice button shows no picture";
    case MediaRole::LevelAudio:
      return "the level plays without its music";
    case MediaRole::MapPicture:
      return "the level has no background picture";
    case MediaRole::Sound:
      return "the interface plays that sound silent";
  }
  return "the asset is not used";
}

// Whether losing the asset breaks a level (a stall, a return to the map) or only looks or
// sounds wrong.
bool needed_to_play(const MediaAsset& asset) {
  switch (asset.role) {
    case MediaRole::Walk:
      return asset.part == 1;
    case MediaRole::Idle:
    case MediaRole::Right:
    case MediaRole::Wrong:
    case MediaRole::SecondWrong:
      // Idle, Right and Wrong pass on the first test; only SecondWrong goes on to ask whether the
      // part has three choices.
      return asset.role != MediaRole::SecondWrong ||
             game::choice_count(asset.level, asset.part) == 3;
    case MediaRole::RightPicture:
    case MediaRole::WrongPicture:
      return true;  // a blank button cannot be chosen knowingly
    case MediaRole::SecondWrongPicture:
      return game::choice_count(asset.level, asset.part) == 3;
    // Outcome loops, intros, tail ends, map pictures and sounds end up here. The level can be
    // finished without them, so check_asset reports their loss as a warning.
    default:
      return false;
  }
}

// Leaves file and fix empty: check_asset and check_assets set the fix, and check_assets adds the
// file, since only it knows the path.
Problem problem(const MediaAsset& asset, Severity severity, std::string what, std::string effect) {
  return {severity,        asset.level,       asset.part, asset.name,
          std::move(what), std::move(effect), {},         {}};
}

// A clip the game loads but never plays: the walk of parts 2 and 3, the second-wrong clips
// of a two-choice part.
bool never_played(const MediaAsset& asset) {
  if (asset.role == MediaRole::Walk) return asset.part != 1;
  if (asset.role == MediaRole::SecondWrong || asset.role == MediaRole::SecondWrongLoop ||
      asset.role == MediaRole::SecondWrongPicture) {
    return game::choice_count(asset.level, asset.part) != 3;
  }
  return false;
}

// A clip that is never played earns warnings, as its length cannot be noticed. One clip can break
// several rules: a 3 s right clip for part 3 of level 1 is too short both for its tick and for an
// outcome.
void timing_rules(const MediaAsset& asset, double length, std::vector<Problem>& out) {
  const Severity severity = never_played(asset) ? Severity::Warning : Severity::Error;
  auto add = [&](std::string what, std::string effect) {
    out.push_back(problem(asset, severity, std::move(what), std::move(effect)));
  };
  switch (asset.role) {
    case MediaRole::Right: {
      if (asset.part != 3) break;
      // The level indexes the table unchecked, so right clips need a level from 1 to 20. For level
      // 1 the tick is at 6 s and the clip must reach 7 s: with the slack, 6.99 s passes and 6.98 s
      // is reported.
      double tick = game::Datamanager::timeofright[static_cast<std::size_t>(asset.level - 1)][2];
      if (length + kSlack < tick + 1) {
        add("right clip is " + seconds_text(length) + ", shorter than its tick time " +
                seconds_text(tick) + " + 1 s",
            "the level ends 1 s before the clip does, before the tick is due: tick and success "
            "screen come at once");
      }
      break;
    }
    default:
      break;
  }
  if ((asset.role == MediaRole::Right || asset.role == MediaRole::Wrong ||
       asset.role == MediaRole::SecondWrong) &&
      length + kSlack < kShortestOutcome) {
    add("outcome clip is " + seconds_text(length) + ", shorter than 4 s",
        asset.role == MediaRole::Right
            ? "the buttons and panel close after the next part has begun"
            : "the game-over screen is due before the clip has shown anything");
  }
  if (asset.role == MediaRole::Walk && length + kSlack < kShortestWalk) {
    add("walk clip is " + seconds_text(length) + ", shorter than 1 s",
        "the idle loop is called before the walk starts: the walk is cut");
  }
  // No slack here, and equality is a fault too: at exactly 0.35 s the hand-over is due the moment
  // the clip starts.
  if (asset.role == MediaRole::Idle && length <= kHandOverLead) {
    add("idle clip is " + seconds_text(length) + ", not longer than the 0.35 s hand-over lead",
        "the idle players hand over at once, over and over: the choices flicker");
  }
}

}  // namespace

// A null probe means that there is no file. A usual size or rate of 0 means that none is known,
// and switches that comparison off.
std::vector<Problem> check_asset(const MediaAsset& asset, const MediaProbe* probe, int usual_width,
                                 int usual_height, double usual_fps) {
  std::vector<Problem> out;
  const Severity unusable = needed_to_play(asset) ? Severity::Error : Severity::Warning;
  if (!probe) {
    out.push_back(problem(asset, unusable, "missing", unusable_effect(asset)));
    out.back().fix = "add " + asset.content_path;
    return out;
  }
  // The rules make-packs judges by too: an error there is an error here, whatever the role.
  const auto findings = file_findings(asset, *probe);
  for (const auto& finding : findings) {
    // An error gets the effect of losing the asset, whatever the finding says. A warning keeps its
    // own effect when it has one.
    out.push_back(problem(asset, finding.severity, finding.what,
                          finding.severity == Severity::Error || finding.effect.empty()
                              ? unusable_effect(asset)
                              : finding.effect));
    out.back().fix = finding.fix;
  }
  // After an error the size, rate and length may mean nothing, so they are not compared and one
  // fault does not bring a string of others.
  if (has_error(findings)) return out;
  auto add = [&](Severity severity, std::string what, std::string effect, std::string fix) {
    out.push_back(problem(asset, severity, std::move(what), std::move(effect)));
    out.back().fix = std::move(fix);
  };
  if (asset.kind == MediaKind::Video) {
    if (!probe->has_audio) {
      add(Severity::Warning, "has no audio track",
          asset.role == MediaRole::Idle
              ? "the idle loop plays silent: the track the game unmutes is not there"
              : "the clip plays silent",
          "give it a sound track (silence will do)");
    }
    if (usual_width > 0 && (probe->width != usual_width || probe->height != usual_height)) {
      add(Severity::Warning,
          "is " + std::to_string(probe->width) + "x" + std::to_string(probe->height) +
              ", the other clips " + std::to_string(usual_width) + "x" +
              std::to_string(usual_height),
          "it is scaled to the screen: it looks sharper or softer, or stretched",
          "glimmerfen conform rewrites it at the content's size");
    }
    // The usual rate has been rounded to thousandths, so an exact comparison would report clips
    // that agree: 29.97003 against 29.97 is within the tolerance, 25 against 30 is not.
    if (usual_fps > 0 && !probe->variable_rate && std::fabs(probe->frame_rate - usual_fps) > 0.01) {
      char what[96];
      std::snprintf(what, sizeof what, "runs at %.3g fps, the other clips at %.3g fps",
                    probe->frame_rate, usual_fps);
      add(Severity::Warning, what, "it plays, with a visible change of motion",
          "glimmerfen conform rewrites it at the content's frame rate");
    }
    if (game::is_loop(asset.role) && !probe->starts_on_keyframe) {
      add(never_played(asset) ? Severity::Warning : Severity::Error,
          "loop clip does not start on a keyframe",
          "each loop rewinds to a picture that cannot be shown at once: a stall at every seam",
          "glimmerfen conform puts a keyframe at its start");
    }
    // timing_rules only appends, so the entries from this index on are its own. They get the
    // shared fix while earlier ones keep theirs.
    const std::size_t before = out.size();
    timing_rules(asset, probe->video_length(), out);
    for (std::size_t i = before; i < out.size(); ++i)
      out[i].fix = "make the clip longer, or the game's timings shorter";
  }
  return out;
}

// Level 0 in the options asks for everything. Once a level is chosen, assets that carry level 0
// themselves are left out.
bool wanted(const MediaAsset& asset, const CheckOptions& options) {
  return options.level == 0 || asset.level == options.level;
}

// files, probes and bytes run parallel to the catalogue, so an index means the same asset in each.
// That is why the problems come out in catalogue order however the threads finish. The locator is
// called on the calling thread only.
std::vector<Problem> check_assets(const AssetLocator& locate, const CheckOptions& options,
                                  const std::function<void(int, int)>& progress) {
  const auto& catalogue = game::media_catalogue();
  std::vector<std::optional<LocatedFile>> files(catalogue.size());
  std::vector<std::optional<MediaProbe>> probes(catalogue.size());
  for (std::size_t i = 0; i < catalogue.size(); ++i)
    if (wanted(catalogue[i], options)) files[i] = locate(catalogue[i]);

  // The biggest files first: one long clip started last would keep a single core busy while
  // the others sit idle at the end.
  std::vector<std::size_t> order;
  std::vector<std::uintmax_t> bytes(catalogue.size(), 0);
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    std::error_code error;
    // An asset whose file is not there is not queued. Its probe stays empty, which check_asset
    // later reports as missing.
    if (!files[i] || files[i]->file.empty() ||
        !std::filesystem::is_regular_file(files[i]->file, error))
      continue;
    const auto size = std::filesystem::file_size(files[i]->file, error);
    // A file whose size cannot be read is still probed, but sorted to the end.
    bytes[i] = error ? 0 : size;
    order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return bytes[a] > bytes[b]; });

  const int total = static_cast<int>(order.size());
  std::atomic<std::size_t> next{0};
  std::atomic<int> done{0};
  std::mutex finished_mutex;
  std::condition_variable finished;
  auto worker = [&] {
    // Each worker writes only the probe slots whose index it drew, and no index is drawn twice, so
    // the results need no lock.
    for (std::size_t n; (n = next.fetch_add(1)) < order.size();) {
      const std::size_t i = order[n];
      const MediaKind kind = catalogue[i].kind;
      probes[i] = probe_media(files[i]->file, options.decode_all && kind == MediaKind::Video,
                              game_path(kind));
      // Taking the mutex before notifying closes the gap in which the waiting thread has tested
      // done but is not yet asleep; it would otherwise miss the wake-up and sleep out its 100 ms.
      if (++done == total) {
        std::lock_guard lock(finished_mutex);
        finished.notify_all();
      }
    }
  };
  {
    // Declared before the lock and so destroyed after it: the mutex is free again by the time the
    // threads are joined. The other way round, the last worker would wait for the mutex while the
    // join waited for the worker.
    std::vector<std::jthread> workers;
    for (int i = 0; i < worker_count(options.jobs); ++i) workers.emplace_back(worker);
    // Woken by the last probe, so the end of the work is not rounded up to the next tick.
    std::unique_lock lock(finished_mutex);
    while (progress && done < total) {
      progress(done, total);
      finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done == total; });
    }
  }
  if (progress) progress(total, total);

  // The usual clip: the size and frame rate most clips have.
  std::map<std::pair<int, int>, int> sizes;
  std::map<long, int> rates;
  // Only probed clips have a vote. When a single level is checked, its own clips alone decide what
  // is usual.
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (catalogue[i].kind != MediaKind::Video || !probes[i] || !probes[i]->has_video) continue;
    ++sizes[{probes[i]->width, probes[i]->height}];
    // Whole thousandths put nearly equal rates into one bucket: 29.97003 counts as 29970.
    ++rates[std::lround(probes[i]->frame_rate * 1000)];
  }
  // The result is dereferenced by the callers, so the map must not be empty. On a tie the smallest
  // key wins.
  auto most = [](const auto& counts) {
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; });
  };
  int usual_w = 0, usual_h = 0;
  double usual_fps = 0;
  // Size and rate are counted apart, so the usual pair need not occur together in one clip.
  if (!sizes.empty()) std::tie(usual_w, usual_h) = most(sizes)->first;
  if (!rates.empty()) usual_fps = most(rates)->first / 1000.0;

  std::vector<Problem> problems;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (!files[i]) continue;  // not in this source, or not asked for
    const auto& asset = catalogue[i];
    const auto& choice = files[i]->choice;
    for (const auto& finding : choice) {
      problems.push_back(problem(asset, finding.severity, finding.what, unusable_effect(asset)));
      problems.back().fix = finding.fix;
    }
    if (has_error(choice)) continue;  // which file the game would take is not known
    auto found = check_asset(asset, probes[i] ? &*probes[i] : nullptr, usual_w, usual_h, usual_fps);
    // Set here for the problems of check_asset only; those about the choice between files, added
    // above, keep an empty file.
    for (auto& p : found) p.file = files[i]->file.string();
    problems.insert(problems.end(), found.begin(), found.end());
  }
  return problems;
}

AssetLocator folder_locator(const std::filesystem::path& dir) {
  // Listed once, on the caller's thread, before any probe starts.
  auto folder = std::make_shared<ContentFolder>(dir);
  // The shared pointer keeps the listing alive as long as any copy of the locator, and the copies
  // share it. The result is never nullopt, so an asset the folder lacks is judged too and not
  // passed over.
  return [folder](const MediaAsset& asset) -> std::optional<LocatedFile> {
    const AssetFiles files = folder->files_of(asset);
    LocatedFile located(files.file());
    located.choice = choice_findings(asset, files, folder->root());
    return located;
  };
}

// Warnings do not count, and an empty list gives false.
bool breaks_a_level(const std::vector<Problem>& problems) {
  return std::any_of(problems.begin(), problems.end(),
                     [](const Problem& p) { return p.severity == Severity::Error; });
}

std::string problem_counts(const std::vector<Problem>& problems) {
  const auto errors = std::count_if(problems.begin(), problems.end(), [](const Problem& p) {
    return p.severity == Problem::Severity::Error;
  });
  // Whatever is not an error counts as a warning. Three problems with one error among them read "1
  // error, 2 warnings"; zero takes the plural.
  const auto warnings = static_cast<long>(problems.size()) - errors;
  const auto counted = [](long n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
  };
  return counted(errors, "error") + ", " + counted(warnings, "warning");
}

std::string problem_table(const std::vector<Problem>& problems) {
  std::vector<std::array<std::string, 7>> rows;
  // The headings are a row like the others, so the column widths allow for them as well.
  rows.push_back({"", "level", "part", "asset", "problem", "what the game does", "how to fix"});
  for (const auto& p : problems) {
    // A level or part of 0 means that the asset belongs to none, and shows as a dash.
    rows.push_back({p.severity == Severity::Error ? "error" : "warning",
                    p.level ? std::to_string(p.level) : "-", p.part ? std::to_string(p.part) : "-",
                    p.asset, p.what, p.effect, p.fix});
  }
  std::array<std::size_t, 7> widths{};
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Two spaces part the columns beyond the widest cell: "error" in a column that also holds
      // "warning" gets 7 - 5 + 2 = 4. The last column is not padded, and an empty fix would leave
      // blanks at the end, which are trimmed next.
      if (c + 1 < row.size()) line += std::string(widths[c] - row[c].size() + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::string problem_json(const std::vector<Problem>& problems, const std::string& source) {
  // Made an array explicitly, because a default json value is null and an empty list would be
  // written as null instead of [].
  nlohmann::json list = nlohmann::json::array();
  int errors = 0;
  for (const auto& p : problems) {
    // Counted along the way for the totals below. Unlike the table, the JSON keeps level and part
    // 0 as numbers.
    errors += p.severity == Severity::Error ? 1 : 0;
    list.push_back({{"severity", p.severity == Severity::Error ? "error" : "warning"},
                    {"level", p.level},
                    {"part", p.part},
                    {"asset", p.asset},
                    {"file", p.file},
                    {"problem", p.what},
                    {"effect", p.effect},
                    {"fix", p.fix}});
  }
  nlohmann::json document = {{"source", source},
                             {"errors", errors},
                             {"warnings", static_cast<int>(problems.size()) - errors},
                             {"problems", std::move(list)}};
  return document.dump(2) + "\n";
}

}  // namespace content
