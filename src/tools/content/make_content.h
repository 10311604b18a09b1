#pragma once

// Makes the sample content: every asset of the game's media catalogue, rendered and
// encoded in C++, one asset per worker, into a content folder. A record of what was made
// with which options (DIR/made.json) lets a re-run skip what is up to date.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "game/content/media_catalogue.h"
#include "tools/content/sample_media.h"

namespace content {

inline constexpr const char* kMadeRecord = "made.json";

struct MakeOptions {
  SampleOptions sample;
  int jobs = 0;        // workers; 0: one per core
  bool force = false;  // remake everything
  // Only these assets (by name); empty: the whole catalogue.
  std::vector<std::string> only;
};

struct MakeSummary {
  int made = 0;
  int up_to_date = 0;
  std::vector<std::string> failures;  // "NAME: reason"
  // Files that had changed since make-content made them (another size than its record):
  // each was kept beside its replacement as FILE.replaced, named here by its content path.
  std::vector<std::string> replaced;
  double seconds = 0;
};

// `progress(done, total, fraction)` is called on the calling thread as assets finish and
// every fifth of a second; `fraction` is the share of the work done (long clips weigh
// more than pictures), for an estimate of the time left.
// An error, with nothing made, for options the encoder cannot take, a name in `only` that
// is no asset of the game, or a folder that cannot be written.
engine::Result<MakeSummary> make_content(
    const std::filesystem::path& dir, const MakeOptions& options,
    const std::function<void(int done, int total, double fraction)>& progress);

}  // namespace content
