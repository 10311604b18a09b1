#pragma once

// A pack whose assets are given as described: the headless packs made up in memory, and the
// page's stored packs, whose sources are URLs of their stored files.

#include <memory>
#include <string>

#include "engine/platform/packs.h"

namespace engine::common {

std::shared_ptr<LevelPack> make_contents_level_pack(std::string name, const PackContents& contents);

}  // namespace engine::common
