#include "tools/content/png_writer.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace content {

engine::Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image) {
  auto partial = path;
  partial += ".part";
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&png, partial.c_str(), 0, image.pixels.data(), 0, nullptr)) {
    std::string reason = png.message;
    png_image_free(&png);
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return engine::Error{"cannot write " + path.string() + ": " + reason};
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return engine::Error{"cannot rename " + partial.string() + ": " + error.message()};
  }
  return {};
}

}  // namespace content
