#pragma once

// Synthetic content: every clip, picture and sound the game asks for, with made-up
// timings and no media data, so that the simulator and the tests need no media files.
// Clips run at 30 frames per second: intro 8 s, walk 6 s, idle 6 s, right clip the
// part's success-tick time + 3 s, wrong clips 8 s, loop clips 4 s, tail end 12 s; level
// audio 60 s.

#include <optional>
#include <string_view>

#include "engine/media/assets.h"
#include "engine/platform/packs.h"
#include "game/content/scene_media.h"

namespace game {

SceneMedia synthetic_scene_media();
// "set2" ... "set20"; nothing for any other name.
std::optional<engine::PackContents> synthetic_pack(std::string_view pack_name);
// A level-1 clip by its path below the shipped media folder.
std::optional<engine::VideoClip> synthetic_file(std::string_view relative_path);

}  // namespace game
