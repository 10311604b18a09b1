#pragma once

// Captions rendered with FreeType into coverage masks. One renderer per thread: a FreeType
// library and its faces must not be shared between threads.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"
#include "tools/content/raster.h"

namespace content {

// The font the sample content is captioned in (Debian's fonts-dejavu-core).
std::filesystem::path default_font();

class TextRenderer {
 public:
  // A renderer of `font`; an error when FreeType does not start or cannot read the font.
  static engine::Result<TextRenderer> open(const std::filesystem::path& font);
  ~TextRenderer();
  TextRenderer(TextRenderer&&) noexcept;
  TextRenderer& operator=(TextRenderer&&) noexcept;
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // One line of UTF-8 text, `pixel_height` pixels per em; the mask is as tall as the
  // font's line and as wide as the text.
  Mask render(std::string_view utf8, int pixel_height);
  // The words of `utf8` broken into lines no wider than `max_width`.
  std::vector<std::string> wrap(std::string_view utf8, int pixel_height, int max_width);
  int width_of(std::string_view utf8, int pixel_height);

 private:
  struct Impl;
  explicit TextRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace content
