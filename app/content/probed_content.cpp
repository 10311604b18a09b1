/*
 * Builds the simulator's content from media files on disk. A folder's assets are located one by
 * one, probed in parallel, then sorted in catalogue order into the scene, the packs and the
 * shipped files, with a reason noted for each one left out. The simulator later asks for packs and
 * files through two functions that look them up in maps shared with the result. A second entry
 * point probes just the shipped files and puts them in place of those of a given content.
 */
#include "content/probed_content.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "game/content/media_catalogue.h"
#include "tools/content/content_rules.h"
#include "tools/content/media_probe.h"
#include "tools/content/worker_count.h"

namespace content_commands {

namespace {

using game::MediaAsset;
using game::MediaHome;
using game::MediaKind;

}  // namespace

ProbedContent probe_content_folder(const std::filesystem::path& dir) {
  const auto& catalogue = game::media_catalogue();
  std::vector<std::optional<content::MediaProbe>> probes(catalogue.size());
  // Each asset's file found by the content tools' one table (an author's .webm or .wav
  // too), as check-content and make-packs find it.
  std::vector<std::filesystem::path> found(catalogue.size());
  const content::ContentFolder folder(dir);
  for (std::size_t k = 0; k < catalogue.size(); ++k) {
    found[k] = folder.files_of(catalogue[k]).file();
    // An asset with no file found still gets a path, its usual one. It fails the regular-file test
    // below, so its probe stays empty and it is reported as "missing".
    if (found[k].empty()) found[k] = dir / catalogue[k].content_path;
  }
  {
    // Workers draw indexes from one shared counter, so no two write the same slot of probes and no
    // lock is needed. The counter is declared before the threads, which join as the block ends; it
    // therefore outlives them, and the probes are complete before they are read.
    std::atomic<std::size_t> next{0};
    std::vector<std::jthread> workers;
    for (int i = 0; i < content::worker_count(0); ++i) {
      workers.emplace_back([&] {
        for (std::size_t k; (k = next.fetch_add(1)) < catalogue.size();) {
          std::error_code error;
          const auto& file = found[k];
          // The error_code form does not throw on a path it cannot examine; an exception leaving a
          // thread would end the process.
          if (std::filesystem::is_regular_file(file, error)) probes[k] = content::probe_media(file);
        }
      });
    }
  }

  ProbedContent result;
  auto& scene = result.content.scene;
  // Held by shared pointers because the two functions stored in the result go on using the maps
  // after this one returns.
  auto packs = std::make_shared<std::map<std::string, engine::PackContents>>();
  auto files = std::make_shared<std::map<std::string, engine::VideoClip>>();
  for (std::size_t k = 0; k < catalogue.size(); ++k) {
    const MediaAsset& asset = catalogue[k];
    const auto& probe = probes[k];
    // Made absolute so that the path still holds if the working directory changes later.
    const std::string source = std::filesystem::absolute(found[k]).string();
    std::string why;
    if (!probe) {
      // The order of the tests matters: the probe is read only once it is known to exist, and a
      // probe's own error is preferred to the general "unreadable".
      why = "missing";
    } else if (!probe->opened || !probe->error.empty()) {
      why = probe->error.empty() ? "unreadable" : probe->error;
    } else if (asset.kind != MediaKind::Audio && !probe->has_video) {
      why = "no pictures";
    } else if (asset.kind == MediaKind::Audio && !probe->has_audio) {
      why = "no sound";
    }
    if (!why.empty()) {
      result.left_out.push_back(asset.name + ": " + why);
      continue;
    }
    switch (asset.kind) {
      case MediaKind::Video: {
        engine::VideoClip clip{asset.name, probe->frame_rate, probe->frame_count, source};
        // A clip's home decides its key: a shipped file is found by its path, a pack's by "set"
        // and the level, so a level 3 clip goes into "set3". A clip with any other home becomes
        // the intro.
        if (asset.home == MediaHome::ShippedFile) {
          (*files)[asset.shipped_path] = clip;
        } else if (asset.home == MediaHome::Pack) {
          (*packs)["set" + std::to_string(asset.level)].videos.push_back(clip);
        } else {
          scene.intro = std::make_shared<engine::VideoClip>(clip);
        }
        break;
      }
      case MediaKind::Picture: {
        engine::Sprite sprite{asset.name, probe->width, probe->height, source};
        if (asset.home == MediaHome::Pack) {
          (*packs)["set" + std::to_string(asset.level)].sprites.push_back(sprite);
        } else if (asset.role == game::MediaRole::MapPicture) {
          // Level 4's picture goes to index 3, so map pictures need a level of at least 1. The
          // list grows to the highest level met, whatever order the levels come in, and a gap is
          // null until the loop after this one fills it.
          if (scene.backgrounds.size() < static_cast<std::size_t>(asset.level)) {
            scene.backgrounds.resize(static_cast<std::size_t>(asset.level));
          }
          scene.backgrounds[static_cast<std::size_t>(asset.level - 1)] =
              std::make_shared<engine::Sprite>(sprite);
        } else {
          scene.level1imgs.push_back(std::make_shared<engine::Sprite>(sprite));
        }
        break;
      }
      case MediaKind::Audio: {
        engine::AudioClip audio{asset.name, probe->audio_length, source};
        if (asset.home == MediaHome::Pack) {
          (*packs)["set" + std::to_string(asset.level)].audio.push_back(audio);
        } else if (asset.role == game::MediaRole::LevelAudio) {
          scene.level1bg = std::make_shared<engine::AudioClip>(audio);
        } else {
          scene.sounds[asset.name] = std::make_shared<engine::AudioClip>(audio);
        }
        break;
      }
    }
  }
  // A missing map picture keeps its level's place in the list, as a picture with no file.
  for (std::size_t i = 0; i < scene.backgrounds.size(); ++i) {
    if (!scene.backgrounds[i]) {
      scene.backgrounds[i] =
          std::make_shared<engine::Sprite>(engine::Sprite{"bg" + std::to_string(i + 1), 0, 0, {}});
    }
  }
  // A pack's entry is made by its first usable asset, so a pack with none is reported as absent,
  // not as empty.
  result.content.pack = [packs](std::string_view name) -> std::optional<engine::PackContents> {
    auto pack = packs->find(std::string(name));
    if (pack == packs->end()) return std::nullopt;
    return pack->second;
  };
  result.content.file = [files](std::string_view path) -> std::optional<engine::VideoClip> {
    auto file = files->find(std::string(path));
    if (file == files->end()) return std::nullopt;
    return file->second;
  };
  return result;
}

// Probes one file after another on the calling thread. The new lookup replaces that of `base`
// outright: a path that is not usable below media_dir gives nothing, even if `base` had a clip for
// it.
sim::Content with_shipped_files(sim::Content base, const std::filesystem::path& media_dir) {
  auto files = std::make_shared<std::map<std::string, engine::VideoClip>>();
  for (const auto& asset : game::media_catalogue()) {
    if (asset.home != MediaHome::ShippedFile) continue;
    auto file = media_dir / asset.shipped_path;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) continue;
    auto probe = content::probe_media(file);
    if (!probe.opened || !probe.error.empty() || !probe.has_video) continue;
    (*files)[asset.shipped_path] = {asset.name, probe.frame_rate, probe.frame_count,
                                    std::filesystem::absolute(file).string()};
  }
  base.file = [files](std::string_view path) -> std::optional<engine::VideoClip> {
    auto file = files->find(std::string(path));
    if (file == files->end()) return std::nullopt;
    return file->second;
  };
  return base;
}

}  // namespace content_commands
