#pragma once

// Lints content before release: every asset of the game's media catalogue is looked at as
// the game will use it, and each problem is named with what the game will do about it.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/content/media_catalogue.h"
#include "tools/content/content_rules.h"
#include "tools/content/media_probe.h"

namespace content {

struct Problem {
  using Severity = content::Severity;  // an Error breaks a level (or the game's start)
  Severity severity = Severity::Error;
  int level = 0;  // 0: the whole game
  int part = 0;   // 0: the whole level
  std::string asset;
  std::string what;    // what is wrong
  std::string effect;  // what the game will do
  std::string fix;     // how to fix it
  std::string file;    // the file judged, when there is one
};

// An asset's file as a source holds it: the path (empty when there is none) and what is
// wrong with the choice of file (two for one asset, one of a kind the game does not take).
struct LocatedFile {
  LocatedFile(std::filesystem::path path = {}) : file(std::move(path)) {}  // NOLINT
  std::filesystem::path file;
  std::vector<Finding> choice;
};

// Where the checker finds an asset's file, or nothing when the source does not hold that
// kind of asset (a pack source has no scene media), which leaves the asset unchecked.
using AssetLocator = std::function<std::optional<LocatedFile>(const game::MediaAsset&)>;

struct CheckOptions {
  int jobs = 0;             // probes at once; 0: one per core
  bool decode_all = false;  // decode every picture of every clip, not only the first
  int level = 0;            // only this level's assets; 0: every asset
};

// The problems of the catalogue's assets as `locate` finds them, in catalogue order.
std::vector<Problem> check_assets(const AssetLocator& locate, const CheckOptions& options,
                                  const std::function<void(int done, int total)>& progress = {});

// The rules for one asset whose file has been probed (`probe` is null for a missing file);
// `usual_*` are the size and frame rate most clips share.
std::vector<Problem> check_asset(const game::MediaAsset& asset, const MediaProbe* probe,
                                 int usual_width, int usual_height, double usual_fps);

// Whether `options` asks for `asset`.
bool wanted(const game::MediaAsset& asset, const CheckOptions& options);

// A content folder as make-content writes it (docs/content.md).
AssetLocator folder_locator(const std::filesystem::path& dir);

bool breaks_a_level(const std::vector<Problem>& problems);
// The table: one line per problem, columns level, part, asset, problem, what the game does,
// how to fix it.
std::string problem_table(const std::vector<Problem>& problems);
// "N errors, M warnings", each word singular for one.
std::string problem_counts(const std::vector<Problem>& problems);
// The same as one JSON document, for CI: {"source", "errors", "warnings", "problems": [...]}.
std::string problem_json(const std::vector<Problem>& problems, const std::string& source);

}  // namespace content
