/*
 * Encodes an RGBA image through libpng's simplified API, inside a callback that write_whole hands
 * the partial path to write to.
 */
#include "tools/content/png_writer.h"

#include <png.h>

#include <string>

#include "tools/content/whole_file.h"

namespace content {

engine::Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image) {
  return write_whole(path, [&](const std::filesystem::path& partial) -> engine::Result<void> {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means rows packed without padding, so `pixels` must hold width × height ×
    // 4 bytes.
    if (png_image_write_to_file(&png, partial.c_str(), 0, image.pixels.data(), 0, nullptr))
      return {};
    std::string reason = png.message;
    png_image_free(&png);
    // Names the final path, since the caller never sees the partial one.
    return engine::Error{"cannot write " + path.string() + ": " + reason};
  });
}

}  // namespace content
