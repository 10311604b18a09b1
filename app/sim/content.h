#pragma once

// Where a simulated run's media come from: the scene's own media, the level packs and the
// level-1 files below the shipped media folder. Synthetic by default (no media files
// needed); `--content DIR` reads the same names from DIR/content.txt instead.

#include <functional>
#include <optional>
#include <string_view>

#include "engine/media/assets.h"
#include "game/content/scene_media.h"
#include "game/content/synthetic_content.h"

namespace sim {

struct Content {
  game::SceneMedia scene;
  // A pack's assets by pack name ("set2" …), or nothing when there is no such pack.
  std::function<std::optional<engine::PackContents>(std::string_view name)> pack;
  // A level-1 clip by its path below the shipped media folder, or nothing.
  std::function<std::optional<engine::VideoClip>(std::string_view relative_path)> file;
};

Content synthetic_content();

}  // namespace sim
