#pragma once

#include <filesystem>

#include "engine/result.h"
#include "tools/content/raster.h"

namespace content {

// Writes `image` as an RGBA PNG (via a temporary file renamed at the end). An error says
// why the file could not be written ("cannot write FILE: REASON"); the partial file is
// gone then.
engine::Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace content
