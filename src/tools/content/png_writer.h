#pragma once

#include <filesystem>

#include "tools/content/raster.h"

namespace content {

// Writes `image` as an RGBA PNG (via a temporary file renamed at the end). Throws
// std::runtime_error when the file cannot be written.
void write_png(const std::filesystem::path& path, const RgbaImage& image);

}  // namespace content
