#include "tools/packs/content_plan.h"

#include <map>
#include <optional>
#include <system_error>

#include "game/content/media_catalogue.h"
#include "game/content/media_names.h"
#include "tools/content/content_rules.h"
#include "tools/content/stray_files.h"
#include "tools/packs/asset_record.h"

namespace tools {

namespace {

namespace fs = std::filesystem;
using engine::PackError;
using engine::desktop::pack_failure;
using engine::desktop::Result;

// The file of each asset, found by the content tools' one table of accepted files; two
// files for one asset, or one of a kind the game does not take, is refused as check-content
// refuses it.
class LevelFiles {
 public:
  explicit LevelFiles(const fs::path& content) : folder_(content) {}

  // The file of `asset`, or nothing (and the asset noted as missing or refused).
  std::string find(const game::MediaAsset& asset) {
    const content::AssetFiles files = folder_.files_of(asset);
    const auto choice = content::choice_findings(asset, files, folder_.root());
    for (const auto& finding : choice) refused_.push_back(asset.name + ": " + finding.what);
    if (!choice.empty()) return {};
    if (files.accepted.empty()) {
      missing_.push_back(
          (fs::path(asset.content_path).parent_path() / (asset.name + ".*")).string());
      return {};
    }
    return files.file().string();
  }
  const std::vector<std::string>& missing() const { return missing_; }
  const std::vector<std::string>& refused() const { return refused_; }

 private:
  content::ContentFolder folder_;
  std::vector<std::string> missing_;
  std::vector<std::string> refused_;
};

// "N file(s)" + `what` + the first five names.
engine::desktop::PackFailure files_failure(std::string head,
                                           const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) head += " " + names[i];
  if (names.size() > 5) head += " …";
  return pack_failure(PackError::NotFound, std::move(head));
}

std::string files_count(std::size_t count) {
  return std::to_string(count) + " file" + (count == 1 ? "" : "s");
}

class Planner {
 public:
  Planner(const fs::path& content, const std::function<void(std::string_view)>& warning)
      : content_(content), files_(content), warning_(warning) {}

  void add_pack(int level) {
    PackJob job{game::media_names::pack_name(level), {}};
    for (const auto& asset : game::media_catalogue()) {
      if (asset.home != game::MediaHome::Pack || asset.level != level) continue;
      auto probed = probe(asset);
      if (!probed) continue;
      switch (asset.kind) {
        case game::MediaKind::Video:
          job.contents.videos.push_back(probed->clip);
          break;
        case game::MediaKind::Picture:
          job.contents.sprites.push_back(probed->picture);
          break;
        case game::MediaKind::Audio:
          job.contents.audio.push_back(probed->sound);
          break;
      }
    }
    plan_.packs.push_back(std::move(job));
  }

  // Level 1's clips go where the game asks for them. The media the scenes carry (the intro,
  // level 1's pictures and audio, the map's pictures, the sounds) go by their content paths,
  // where the window build reads them; they are optional, since the scenes have stand-ins
  // of their own.
  void add_level1_media() {
    std::error_code ec;
    for (const auto& asset : game::media_catalogue()) {
      if (asset.home == game::MediaHome::ShippedFile) {
        if (auto probed = probe(asset))
          plan_.level1.emplace_back(probed->clip.source, asset.shipped_path);
      } else if (asset.home == game::MediaHome::Scene) {
        const fs::path file = content_ / asset.content_path;
        if (fs::is_regular_file(file, ec))
          plan_.level1.emplace_back(file.string(), asset.content_path);
      }
    }
  }

  Result<ContentPlan> finish() && {
    const std::vector<std::string>& missing = files_.missing();
    unreadable_.insert(unreadable_.begin(), files_.refused().begin(), files_.refused().end());
    if (!missing.empty())
      return files_failure("the content folder lacks " + files_count(missing.size()) + ":",
                           missing);
    if (!unreadable_.empty())
      return files_failure(
          files_count(unreadable_.size()) + " of the content folder cannot be read as media:",
          unreadable_);
    return std::move(plan_);
  }

 private:
  // A found file probed, or noted as unreadable; nothing when it is missing.
  std::optional<Probed> probe(const game::MediaAsset& asset) {
    const std::string file = files_.find(asset);
    if (file.empty()) return std::nullopt;
    Probed probed = probe_asset(asset, file);
    std::error_code ec;
    const std::string name = fs::relative(file, content_, ec).string();
    if (!probed.why.empty()) {
      unreadable_.push_back(name + " (" + probed.why + ")");
      return std::nullopt;
    }
    if (warning_)
      for (const auto& line : probed.warnings) warning_(name + ": " + line);
    return probed;
  }

  fs::path content_;
  ContentPlan plan_;
  LevelFiles files_;
  const std::function<void(std::string_view)>& warning_;
  std::vector<std::string> unreadable_;
};

}  // namespace

Result<ContentPlan> plan_content(const fs::path& content, const std::vector<int>& levels,
                                 bool level1_media,
                                 const std::function<void(std::string_view)>& warning) {
  std::error_code ec;
  if (!fs::is_directory(content, ec))
    return pack_failure(PackError::NotFound, "no content folder " + content.string());
  Planner planner(content, warning);
  for (int level : levels) {
    if (level < 2 || level > 20)
      return pack_failure(PackError::NotFound,
                          "the game has no pack " + game::media_names::pack_name(level));
    planner.add_pack(level);
  }
  if (level1_media) planner.add_level1_media();
  // A file the author meant for a pack but named as no asset is left out: say so, as the lint does.
  if (warning) {
    std::vector<int> folders = levels;
    if (level1_media) folders.insert(folders.begin(), 1);
    for (int level : folders) {
      content::CheckOptions only;
      only.level = level;
      for (const auto& stray : content::stray_files(content, only))
        warning(stray.what + " (" + stray.fix + ")");
    }
  }
  return std::move(planner).finish();
}

}  // namespace tools
