#include "play/scene_files.h"

#include <cmath>
#include <map>
#include <memory>
#include <system_error>

#include "game/content/media_catalogue.h"
#include "tools/content/content_rules.h"
#include "tools/content/media_probe.h"

namespace play {
namespace {

namespace fs = std::filesystem;

class SceneFiles {
 public:
  explicit SceneFiles(const fs::path& folder) : folder_(folder) {
    for (const auto& asset : game::media_catalogue()) {
      if (asset.home == game::MediaHome::Scene) assets_.emplace(asset.name, asset);
    }
  }

  // The file holding `name` in the folder, or empty: found by the content tools' one table
  // (an author's .webm or .wav too), as check-content finds it.
  fs::path find(const std::string& name) {
    auto it = assets_.find(name);
    if (it == assets_.end()) return {};
    fs::path file = folder_.files_of(it->second).file();
    std::error_code ec;
    if (!file.empty() && fs::is_regular_file(file, ec)) return file;
    ++missing_;
    return {};
  }

  int missing() const { return missing_; }

 private:
  content::ContentFolder folder_;
  std::map<std::string, game::MediaAsset> assets_;
  int missing_ = 0;
};

// Points `asset` at its file in the folder, when the folder has one, with what `read`
// takes off the file; the asset is copied, not changed, as others may hold it.
template <typename Asset, typename Read>
void take(SceneFiles& files, std::shared_ptr<Asset>& asset, Read read) {
  if (!asset) return;
  fs::path file = files.find(asset->name);
  if (file.empty()) return;
  auto updated = std::make_shared<Asset>(*asset);
  updated->source = file.string();
  read(*updated, file);
  asset = std::move(updated);
}

void take_video(SceneFiles& files, std::shared_ptr<engine::VideoClip>& clip) {
  // The game times its calls by the clip's length, so it is read off the file.
  take(files, clip, [](engine::VideoClip& updated, const fs::path& file) {
    if (auto probe = content::probe_media(file); probe.has_video && probe.frame_rate > 0) {
      updated.frame_rate = probe.frame_rate;
      updated.frame_count = probe.frame_count;
    }
  });
}

void take_audio(SceneFiles& files, std::shared_ptr<engine::AudioClip>& clip) {
  take(files, clip, [](engine::AudioClip& updated, const fs::path& file) {
    if (auto probe = content::probe_media(file); probe.has_audio && probe.audio_length > 0)
      updated.length = probe.audio_length;
  });
}

void take_sprite(SceneFiles& files, std::shared_ptr<engine::Sprite>& sprite) {
  // The size stays the one the scenes lay the picture out at; the renderer scales the file.
  take(files, sprite, [](engine::Sprite&, const fs::path&) {});
}

}  // namespace

game::SceneMedia scene_media_from_folder(const fs::path& folder, game::SceneMedia media,
                                         const std::function<void(const std::string&)>& say) {
  SceneFiles files(folder);
  take_video(files, media.intro);
  take_audio(files, media.level1bg);
  for (auto& sprite : media.level1imgs) take_sprite(files, sprite);
  for (auto& sprite : media.backgrounds) take_sprite(files, sprite);
  for (auto& [name, sound] : media.sounds) take_audio(files, sound);
  if (files.missing() > 0) {
    say(std::to_string(files.missing()) + " of the scenes' media are not in " + folder.string() +
        " (make-packs puts them there); those play without their files");
  }
  return media;
}

}  // namespace play
