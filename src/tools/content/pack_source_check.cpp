/*
 * Checks published level packs by fetching them from a folder or URL and taking them through the
 * catalog, hash, archive and unpacking steps. Trouble with the catalog or the scratch folder ends
 * the check at once, while a pack that fails is reported and its level skipped. Packs that pass
 * are unpacked into a scratch folder and remembered by level. The media rules then find their
 * files through that map, and last each manifest is compared with what its files really hold. The
 * map must therefore be filled before the media steps, and the scratch folder must outlive them.
 */
#include "tools/content/pack_source_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <system_error>

#include "backends/desktop/packs/pack_archive.h"
#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/pack_source.h"
#include "backends/desktop/packs/sha256.h"
#include "game/content/media_names.h"
#include "tools/content/media_probe.h"
#include "tools/content/scratch_folder.h"

namespace content {

namespace {

namespace fs = std::filesystem;
namespace desktop = engine::desktop;
using Severity = Problem::Severity;

// Packs start at level 2 because level 1's clips are plain files below media/, handled by
// level1_clip. Levels 2 to 20 make 19 packs.
constexpr int kFirstPackLevel = 2;
constexpr int kLastLevel = 20;
// 1 GiB, the most that is fetched for a single level 1 clip; fetch_text returns the clip in
// memory.
constexpr std::uint64_t kMaxMediaBytes = std::uint64_t{1} << 30;

std::string level_effect(int level) {
  return "level " + std::to_string(level) +
         " never starts: the game refuses the pack and keeps fetching it";
}

constexpr const char* kRepublish = "run make-packs again and publish the whole folder";
constexpr const char* kCatalogFix = "publish the folder make-packs wrote, catalog.json with it";

// Makes an error about a pack as a whole, hence part 0. The asset is the pack's name or its
// archive's file name.
Problem pack_problem(int level, std::string asset, std::string what) {
  return {Severity::Error,     level,      0, std::move(asset), std::move(what),
          level_effect(level), kRepublish, {}};
}

// Binary mode keeps the archive's bytes unchanged. A file that cannot be opened gives an empty
// string, not an error, and the caller's archive check has to judge that.
std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The unpacked file of each asset of one pack, by kind and name.
struct UnpackedLevel {
  fs::path folder;
  engine::PackContents contents;  // the manifest's records; sources relative to `folder`
};

// Level 1's clips below the source's media/ folder: a path for a folder source, a copy
// fetched into `scratch` for a URL.
std::optional<fs::path> level1_clip(desktop::PackSource& source, bool url, const std::string& root,
                                    const game::MediaAsset& asset, const fs::path& scratch) {
  // For a folder the path is returned without a look at whether the file exists. For a URL, a
  // failed fetch or copy gives an empty path, not nullopt: the clip belongs to this source but
  // could not be had, whereas nullopt in the caller's lookup leaves an asset out.
  const std::string file = "media/" + asset.shipped_path;
  if (!url) return fs::path(root) / file;
  auto fetched = source.fetch_text(file, kMaxMediaBytes);
  if (!fetched) return fs::path();
  auto local = scratch / "media" / asset.shipped_path;
  std::error_code unmade;
  fs::create_directories(local.parent_path(), unmade);
  std::ofstream out(local, std::ios::binary);
  out << fetched->text;
  // A copy that could not be kept is as good as one that could not be fetched.
  if (unmade || !out) return fs::path();
  return local;
}

// Finds the manifest's records with the asset's name, probes the file each one points to and
// reports where the two disagree. An asset the manifest does not list adds nothing here; the
// lookup in check_pack_source gives an empty path for it.
void compare_manifest(const game::MediaAsset& asset, const UnpackedLevel& level,
                      std::vector<Problem>& out) {
  auto add = [&](Severity severity, std::string what, std::string effect) {
    out.push_back({severity,
                   asset.level,
                   asset.part,
                   asset.name,
                   std::move(what),
                   std::move(effect),
                   kRepublish,
                   {}});
  };
  char text[200];
  switch (asset.kind) {
    case game::MediaKind::Video:
      for (const auto& clip : level.contents.videos) {
        if (clip.name != asset.name) continue;
        auto probe = probe_media(level.folder / clip.source);
        if (!probe.opened || !probe.has_video) return;  // the media rules name it
        // The frame count must match exactly, but the rate may be off by 0.01 for rounding. 29.97
        // against 30 differs by 0.03 and is reported.
        if (clip.frame_count == probe.frame_count &&
            std::fabs(clip.frame_rate - probe.frame_rate) <= 0.01)
          continue;
        std::snprintf(
            text, sizeof text,
            "manifest says %ld frames at %.3g fps (%.2f s), the clip has %ld at %.3g fps (%.2f s)",
            clip.frame_count, clip.frame_rate, clip.length(), probe.frame_count, probe.frame_rate,
            probe.video_length());
        // The game times a part by the clip's length; a frame count of another rate that
        // comes to the same length only shifts its picture-by-picture waits.
        const double frame = 1 / std::max({clip.frame_rate, probe.frame_rate, 1.0});
        // Lengths within one frame of the faster rate count as the same. Against a manifest length
        // of 10 s, a clip of 299 pictures at 30 fps lasts 9.967 s and gives a warning, while 298
        // pictures are two frames short and give an error. The 1.0 in the maximum avoids a
        // division by zero when both rates are 0, and 1e-9 keeps rounding from turning a
        // difference of exactly one frame into an error.
        if (std::fabs(clip.length() - probe.video_length()) > frame + 1e-9) {
          add(Severity::Error, text,
              "the game times the part by the manifest: ticks, screens and hand-overs come at the "
              "wrong moments");
        } else {
          add(Severity::Warning, text,
              "the same length: the game counts the clip's pictures at the manifest's rate");
        }
      }
      break;
    case game::MediaKind::Picture:
      for (const auto& sprite : level.contents.sprites) {
        if (sprite.name != asset.name) continue;
        auto probe = probe_media(level.folder / sprite.source);
        if (!probe.opened || !probe.has_video) return;
        // Sizes are whole pixels, so there is no tolerance: one pixel of difference is reported.
        if (sprite.width != probe.width || sprite.height != probe.height) {
          std::snprintf(text, sizeof text, "manifest says %dx%d, the picture is %dx%d",
                        sprite.width, sprite.height, probe.width, probe.height);
          add(Severity::Warning, text, "the button is laid out for the manifest's size");
        }
      }
      break;
    case game::MediaKind::Audio:
      for (const auto& sound : level.contents.audio) {
        if (sound.name != asset.name) continue;
        auto probe = probe_media(level.folder / sound.source);
        if (!probe.opened || !probe.has_audio) return;
        // A tenth of a second is allowed: 12.00 s against 12.08 s passes, 12.15 s is reported.
        if (std::fabs(sound.length - probe.audio_length) > 0.1) {
          std::snprintf(text, sizeof text, "manifest says %.2f s, the sound is %.2f s",
                        sound.length, probe.audio_length);
          add(Severity::Warning, text, "the level audio's loop is timed by the manifest");
        }
      }
      break;
  }
}

}  // namespace

// Anything with "://" counts as a source without being contacted. A folder counts only if the
// catalog lies directly in it, and the error code makes a missing or unreadable path answer false
// instead of throwing.
bool is_pack_source(const std::string& source) {
  std::error_code error;
  return source.find("://") != std::string::npos ||
         fs::is_regular_file(fs::path(source) / desktop::kCatalogFile, error);
}

// Returns the problems in the order found: packs by level, then the media rules, then the manifest
// comparisons. With options.level set, only that level's pack is fetched, and level 1 fetches
// none.
std::vector<Problem> check_pack_source(const std::string& root, const CheckOptions& options,
                                       const std::function<void(int, int)>& progress) {
  std::vector<Problem> problems;
  const bool url = root.find("://") != std::string::npos;
  auto made = desktop::make_pack_source(root);
  if (!made) {
    problems.push_back({Severity::Error,
                        0,
                        0,
                        "catalog.json",
                        made.error().message,
                        "no level pack can be fetched",
                        kCatalogFix,
                        {}});
    return problems;
  }
  // Refers into what `made` owns, so `made` has to stay alive as long as the lookup below may
  // still fetch level 1's clips.
  desktop::PackSource& source = **made;
  auto fetched = source.fetch_text(desktop::kCatalogFile, desktop::kMaxCatalogBytes);
  if (!fetched) {
    problems.push_back({Severity::Error,
                        0,
                        0,
                        "catalog.json",
                        fetched.error().message,
                        "no level pack can be fetched",
                        kCatalogFix,
                        {}});
    return problems;
  }
  auto catalog = desktop::parse_catalog(fetched->text);
  if (!catalog) {
    problems.push_back({Severity::Error,
                        0,
                        0,
                        "catalog.json",
                        catalog.error().message,
                        "no level pack can be fetched",
                        kCatalogFix,
                        {}});
    return problems;
  }

  auto made_scratch = ScratchFolder::make("check");
  if (!made_scratch) {
    problems.push_back({Severity::Error,
                        0,
                        0,
                        "level packs",
                        made_scratch.error().message,
                        "the level packs are not checked",
                        "give the temporary folder (TMPDIR) room and write access",
                        {}});
    return problems;
  }
  // The archives and unpacked files live in this folder until the function returns, so all probing
  // has to be done before then.
  const ScratchFolder& scratch = **made_scratch;
  std::map<int, UnpackedLevel> levels;
  const int packs = kLastLevel - kFirstPackLevel + 1;
  for (int level = kFirstPackLevel; level <= kLastLevel; ++level) {
    // The total is one more than the packs, leaving a step for the media checks. Skipped levels
    // are reported too, so the calls run from 0 to 18 of 20 and end with 20 of 20.
    if (progress) progress(level - kFirstPackLevel, packs + 1);
    if (options.level != 0 && level != options.level) continue;
    const std::string name = game::media_names::pack_name(level);
    const auto* entry = catalog->find(name);
    if (!entry) {
      problems.push_back(pack_problem(level, name, "not in the catalog"));
      continue;
    }
    const fs::path archive = scratch.path() / (name + ".zip");
    auto file = source.fetch_file(entry->file, entry->size, archive, {});
    if (!file) {
      problems.push_back(pack_problem(level, entry->file, file.error().message));
      continue;
    }
    auto digest = desktop::sha256_file(archive);
    // The hash is compared before the archive is parsed, so a damaged or outdated download is
    // named as such and not as a format error. An archive whose hash cannot be computed gets the
    // same message.
    if (!digest || *digest != entry->sha256) {
      problems.push_back(pack_problem(level, entry->file, "SHA-256 differs from the catalog's"));
      continue;
    }
    desktop::UnpackLimits limits;
    // The limit on the unpacked size comes from this pack's catalog entry and applies to both the
    // check and the unpacking.
    limits.max_total_bytes = entry->unpack_limit();
    // The archive is checked in memory first, so a pack that is refused leaves no folder or
    // half-unpacked files. Unpacking then reads it again from disk.
    auto checked = desktop::check_pack_archive(text_of(archive), name, limits);
    if (!checked) {
      problems.push_back(pack_problem(level, entry->file, checked.error().message));
      continue;
    }
    const fs::path folder = scratch.path() / name;
    std::error_code unmade;
    fs::create_directories(folder, unmade);
    if (unmade) {
      problems.push_back(pack_problem(level, entry->file,
                                      "cannot make " + folder.string() + ": " + unmade.message()));
      continue;
    }
    auto unpacked = desktop::unpack_pack_archive(archive, name, folder, limits);
    if (!unpacked) {
      problems.push_back(pack_problem(level, entry->file, unpacked.error().message));
      continue;
    }
    // The catalog may leave this size out, and then nothing is compared. A wrong size is only a
    // warning and the level goes on to the media checks.
    if (entry->unpacked_size && *entry->unpacked_size != unpacked->total_bytes) {
      problems.push_back({Severity::Warning,
                          level,
                          0,
                          entry->file,
                          "unpacks to " + std::to_string(unpacked->total_bytes) +
                              " bytes, the catalog says " + std::to_string(*entry->unpacked_size),
                          "the space check before unpacking asks for the wrong amount",
                          kRepublish,
                          {}});
    }
    // Only a level that got through the steps above is entered, so a missing entry means its
    // problem is already in the list or the level was not asked for.
    levels[level] = {folder, unpacked->contents};
    std::error_code kept;  // the scratch folder goes as a whole at the end anyway
    // Removing each archive once it is unpacked keeps the scratch folder from holding both forms
    // of every pack.
    fs::remove(archive, kept);
  }

  // The media, by the content folder's rules, where the source holds them.
  auto locate = [&](const game::MediaAsset& asset) -> std::optional<fs::path> {
    if (asset.home == game::MediaHome::ShippedFile)
      return level1_clip(source, url, root, asset, scratch.path());
    if (asset.home != game::MediaHome::Pack)
      return std::nullopt;  // scene media: not in a pack source
    auto found = levels.find(asset.level);
    if (found == levels.end()) return std::nullopt;  // the pack's own problem is named already
    const auto& contents = found->second.contents;
    // Generic because videos, sprites and audio have different record types that share a name and
    // a source. An unpacked pack whose manifest lacks the asset gives an empty path, unlike the
    // nullopt for a level that was not unpacked.
    auto in = [&](const auto& assets) -> std::optional<fs::path> {
      for (const auto& a : assets) {
        if (a.name == asset.name) return found->second.folder / a.source;
      }
      return fs::path();
    };
    switch (asset.kind) {
      case game::MediaKind::Video:
        return in(contents.videos);
      case game::MediaKind::Picture:
        return in(contents.sprites);
      case game::MediaKind::Audio:
        return in(contents.audio);
    }
    return std::nullopt;
  };
  auto media = check_assets(locate, options);
  problems.insert(problems.end(), media.begin(), media.end());
  for (const auto& asset : game::media_catalogue()) {
    auto found = levels.find(asset.level);
    // The same filter of level and options that limits the media check applies here, and assets
    // outside packs have no manifest to compare with.
    if (asset.home == game::MediaHome::Pack && found != levels.end() && wanted(asset, options))
      compare_manifest(asset, found->second, problems);
  }
  if (progress) progress(packs + 1, packs + 1);
  return problems;
}

}  // namespace content
