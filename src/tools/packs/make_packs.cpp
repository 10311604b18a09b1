#include "tools/packs/make_packs.h"

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "backends/desktop/packs/pack_writer.h"
#include "game/content/media_catalogue.h"
#include "game/content/media_names.h"
#include "tools/content/content_rules.h"
#include "tools/packs/asset_record.h"

namespace tools {

namespace {

namespace fs = std::filesystem;
using engine::PackError;
using engine::desktop::pack_failure;
using engine::desktop::Result;

// The file of each asset, found by the content tools' one table of accepted files
// (tools/content/content_rules.h); two files for one asset, or one of a kind the game does
// not take, is refused as check-content refuses it.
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

engine::desktop::PackFailure missing_files(const std::vector<std::string>& missing) {
  std::string text = "the content folder lacks " + std::to_string(missing.size()) + " file" +
                     (missing.size() == 1 ? "" : "s") + ":";
  for (std::size_t i = 0; i < missing.size() && i < 5; ++i) text += " " + missing[i];
  if (missing.size() > 5) text += " …";
  return pack_failure(PackError::NotFound, text);
}

engine::desktop::PackFailure unreadable_files(const std::vector<std::string>& unreadable) {
  std::string text = std::to_string(unreadable.size()) + " file" +
                     (unreadable.size() == 1 ? "" : "s") +
                     " of the content folder cannot be read as media:";
  for (std::size_t i = 0; i < unreadable.size() && i < 5; ++i) text += " " + unreadable[i];
  if (unreadable.size() > 5) text += " …";
  return pack_failure(PackError::NotFound, text);
}

Result<void> write_text(const fs::path& file, const std::string& text) {
  const fs::path temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
      return pack_failure(PackError::InsufficientStorage, "cannot write " + temporary.string());
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) return pack_failure(PackError::InsufficientStorage, "cannot write " + file.string());
  return {};
}

}  // namespace

std::vector<int> MakePacksOptions::all_levels() {
  std::vector<int> levels;
  for (int level = 2; level <= 20; ++level) levels.push_back(level);
  return levels;
}

Result<void> make_packs(const MakePacksOptions& options) {
  std::error_code ec;
  if (!fs::is_directory(options.content, ec))
    return pack_failure(PackError::NotFound, "no content folder " + options.content.string());

  auto report = [&](double done, std::string_view step) {
    if (options.progress) options.progress(done, step);
  };
  report(0, "probing the content");

  // Every file first, so that a content folder that falls short is said in one go and
  // nothing is written.
  struct Job {
    std::string pack;
    engine::PackContents contents;
  };
  std::vector<Job> jobs;
  std::vector<std::pair<std::string, std::string>> level1;  // content file, path below media/
  std::vector<std::string> missing;
  std::vector<std::string> unreadable;
  LevelFiles files(options.content);
  // A found file probed, or noted as unreadable; nothing when it is missing.
  auto probe = [&](const game::MediaAsset& asset) -> std::optional<Probed> {
    const std::string file = files.find(asset);
    if (file.empty()) return std::nullopt;
    Probed probed = probe_asset(asset, file);
    const std::string name = fs::relative(file, options.content, ec).string();
    if (!probed.why.empty()) {
      unreadable.push_back(name + " (" + probed.why + ")");
      return std::nullopt;
    }
    if (options.warning)
      for (const auto& warning : probed.warnings) options.warning(name + ": " + warning);
    return probed;
  };
  const auto& catalogue = game::media_catalogue();
  for (int level : options.levels) {
    const std::string name = game::media_names::pack_name(level);
    if (level < 2 || level > 20)
      return pack_failure(PackError::NotFound, "the game has no pack " + name);
    Job job{name, {}};
    for (const auto& asset : catalogue) {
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
    jobs.push_back(std::move(job));
  }
  if (options.level1_media) {
    // Level 1's clips go where the game asks for them. The media the scenes carry (the
    // intro, level 1's pictures and audio, the map's pictures, the sounds) go by their
    // content paths, where the window build reads them; they are optional, since the scenes
    // have stand-ins of their own.
    for (const auto& asset : catalogue) {
      if (asset.home == game::MediaHome::ShippedFile) {
        if (auto probed = probe(asset))
          level1.emplace_back(probed->clip.source, asset.shipped_path);
      } else if (asset.home == game::MediaHome::Scene) {
        const fs::path file = options.content / asset.content_path;
        if (fs::is_regular_file(file, ec)) level1.emplace_back(file.string(), asset.content_path);
      }
    }
  }
  missing = files.missing();
  unreadable.insert(unreadable.begin(), files.refused().begin(), files.refused().end());
  if (!missing.empty()) return missing_files(missing);
  if (!unreadable.empty()) return unreadable_files(unreadable);

  fs::create_directories(options.out, ec);
  if (ec || !fs::is_directory(options.out)) {
    const std::string why = fs::exists(options.out) && !fs::is_directory(options.out)
                                ? "it is a file, not a folder"
                                : ec.message();
    return pack_failure(PackError::InsufficientStorage,
                        "cannot write into " + options.out.string() + " (" + why + ")");
  }
  const double steps = static_cast<double>(jobs.size()) + (options.level1_media ? 1 : 0);
  double step = 0;

  if (options.level1_media) {
    report(0, "level 1 media");
    for (const auto& [file, shipped] : level1) {
      const fs::path target = options.out / "media" / shipped;
      fs::create_directories(target.parent_path(), ec);
      fs::copy_file(file, target, fs::copy_options::overwrite_existing, ec);
      if (ec)
        return pack_failure(
            PackError::InsufficientStorage,
            "cannot copy " + file + " to " + target.string() + " (" + ec.message() + ")");
    }
    ++step;
  }

  engine::desktop::SourceCatalog catalog;
  for (const Job& job : jobs) {
    report(step / steps, job.pack);
    const std::string file = job.pack + ".zip";
    const fs::path temporary = options.out / (file + ".tmp");
    auto written = engine::desktop::write_pack_archive(
        temporary, file, job.pack, job.contents,
        [&](double done) { report((step + done) / steps, job.pack); });
    if (!written) return std::move(written).failure();
    fs::rename(temporary, options.out / file, ec);
    if (ec) return pack_failure(PackError::InsufficientStorage, "cannot write " + file);
    catalog.packs.emplace(job.pack, *written);
    ++step;
  }
  if (!jobs.empty()) {
    if (auto written =
            write_text(options.out / "catalog.json", engine::desktop::catalog_text(catalog));
        !written)
      return written;
  }
  report(1, "done");
  return {};
}

}  // namespace tools
