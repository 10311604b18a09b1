#include "play/scene_files.h"

#include <cmath>
#include <map>
#include <memory>
#include <system_error>

#include "game/content/media_catalogue.h"
#include "tools/content/media_probe.h"

namespace play {
namespace {

namespace fs = std::filesystem;

class SceneFiles {
 public:
  explicit SceneFiles(const fs::path& folder) : folder_(folder) {
    for (const auto& asset : game::media_catalogue()) {
      if (asset.home == game::MediaHome::Scene) paths_[asset.name] = asset.content_path;
    }
  }

  // The file holding `name` in the folder, or empty.
  fs::path find(const std::string& name) {
    auto it = paths_.find(name);
    if (it == paths_.end()) return {};
    fs::path file = folder_ / it->second;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return file;
    ++missing_;
    return {};
  }

  int missing() const { return missing_; }

 private:
  fs::path folder_;
  std::map<std::string, std::string> paths_;
  int missing_ = 0;
};

void take_video(SceneFiles& files, std::shared_ptr<engine::VideoClip>& clip) {
  if (!clip) return;
  fs::path file = files.find(clip->name);
  if (file.empty()) return;
  auto updated = std::make_shared<engine::VideoClip>(*clip);
  updated->source = file.string();
  // The game times its calls by the clip's length, so it is read off the file.
  if (auto probe = content::probe_media(file); probe.has_video && probe.frame_rate > 0) {
    updated->frame_rate = probe.frame_rate;
    updated->frame_count = probe.frame_count;
  }
  clip = std::move(updated);
}

void take_audio(SceneFiles& files, std::shared_ptr<engine::AudioClip>& clip) {
  if (!clip) return;
  fs::path file = files.find(clip->name);
  if (file.empty()) return;
  auto updated = std::make_shared<engine::AudioClip>(*clip);
  updated->source = file.string();
  if (auto probe = content::probe_media(file); probe.has_audio && probe.audio_length > 0) {
    updated->length = probe.audio_length;
  }
  clip = std::move(updated);
}

void take_sprite(SceneFiles& files, std::shared_ptr<engine::Sprite>& sprite) {
  if (!sprite) return;
  fs::path file = files.find(sprite->name);
  if (file.empty()) return;
  // The size stays the one the scenes lay the picture out at; the renderer scales the file.
  auto updated = std::make_shared<engine::Sprite>(*sprite);
  updated->source = file.string();
  sprite = std::move(updated);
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
