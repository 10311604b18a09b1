#pragma once

// The media the scenes carry (the intro, level 1's audio and button pictures, the map's
// pictures, the interface sounds), read from the files of a shipped media folder, where
// make-packs puts them by their content paths ("game/intro.mp4", "level1/bg1.png").

#include <filesystem>
#include <functional>
#include <string>

#include "game/content/scene_media.h"

namespace play {

// `media` with the source of every asset whose file `folder` holds pointed at that file,
// and the lengths of clips and sounds as the files give them. An asset without its file
// keeps what it had; one line names how many were missing.
game::SceneMedia scene_media_from_folder(const std::filesystem::path& folder,
                                         game::SceneMedia media,
                                         const std::function<void(const std::string&)>& say);

}  // namespace play
