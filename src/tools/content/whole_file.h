#pragma once

// The content tools write each file beside its place, as NAME.part, and rename it over the
// place only once it is whole: a write that fails or is stopped never leaves a cut file
// where check-content, make-packs or the game would take it.

#include <filesystem>
#include <functional>

#include "engine/result.h"

namespace content {

// Runs `write` on the partial file's path and, when it succeeds, puts the file in `path`'s
// place; on any failure the partial file is removed and the failure returned.
engine::Result<void> write_whole(
    const std::filesystem::path& path,
    const std::function<engine::Result<void>(const std::filesystem::path& partial)>& write);

}  // namespace content
