#pragma once

// Media files in a content folder that are no asset of the game: a clip saved under a
// misspelt name or into another level's folder is never packed or played, and the sample's
// file (or nothing) plays in its place, so the lint names each one and what it may stand for.

#include <filesystem>
#include <vector>

#include "tools/content/content_check.h"

namespace content {

// A warning for every file with a clip's, picture's or sound's extension below `dir`'s
// asset folders (game/, level1/ … level20/) whose name is no asset of its folder; with
// `options.level`, only that level's folder. In folder and name order.
std::vector<Problem> stray_files(const std::filesystem::path& dir, const CheckOptions& options);

}  // namespace content
