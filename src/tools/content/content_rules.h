#pragma once

// The one table of what the game takes as content, and the rules a file is judged by:
// make-packs and check-content both find an asset's file and judge it here, so a file that
// one of them refuses the other refuses too, and a file both pass is one the game plays.
//
// For each kind of asset: the extensions a content folder may use, the codecs, and the
// rules on the file itself (empty, cut off, not media, sound where pictures are wanted,
// a variable frame rate, a picture far larger than its use or over the game's limits (the
// window's own, engine::desktop::MediaLimits, from the build settings), what
// the game's own decoder makes of it). Each finding says what is wrong and how to fix it.

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/media_limits.h"
#include "game/content/media_catalogue.h"
#include "tools/content/media_probe.h"

namespace content {

enum class Severity { Warning, Error };  // an Error breaks a level or is refused by make-packs

struct Finding {
  Severity severity = Severity::Error;
  std::string what;    // what is wrong with the file
  std::string fix;     // how to fix it
  std::string effect;  // what the game does, when it does not simply go without the asset
};

// The extensions a content folder may use for an asset of `kind`, the game's own first.
std::span<const std::string_view> accepted_extensions(game::MediaKind kind);

// The files a content folder holds for one asset: every file of the asset's folder named as
// the asset, with an accepted extension or another one.
struct AssetFiles {
  std::vector<std::filesystem::path> accepted;
  std::vector<std::filesystem::path> other;
  // The one file to use: the only accepted one; empty when there is none or more than one.
  std::filesystem::path file() const { return accepted.size() == 1 ? accepted[0] : ""; }
};

// A content folder's files by asset, each folder listed once.
class ContentFolder {
 public:
  explicit ContentFolder(std::filesystem::path root);
  AssetFiles files_of(const game::MediaAsset& asset) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  // folder below the root → file stem → files
  mutable std::map<std::string, std::multimap<std::string, std::filesystem::path>> folders_;
};

// What is wrong with the files found for an asset as a choice: two for one asset, or one of
// a kind the game does not take. `relative_to` shortens the names in the findings.
std::vector<Finding> choice_findings(const game::MediaAsset& asset, const AssetFiles& files,
                                     const std::filesystem::path& relative_to);

// Which of the game's decoders opens an asset of `kind`.
GamePath game_path(game::MediaKind kind);

// The rules on one probed file as `asset` uses it. Empty when the game takes it as it is.
std::vector<Finding> file_findings(const game::MediaAsset& asset, const MediaProbe& probe);

bool has_error(const std::vector<Finding>& findings);

}  // namespace content
