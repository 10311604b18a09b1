/*
 * Measures, wraps and draws UTF-8 text through one FreeType face. open() starts the library and
 * loads the font into Impl, which owns both handles; the text methods then set the size on that
 * face, decode the text and load its glyphs one by one. Widths are plain sums of glyph advances
 * without kerning, and render() sizes its mask with width_of(), so measuring and drawing must
 * advance the pen alike. The calls change the face's size and its single glyph slot, so even
 * measuring alters shared state.
 */
#include "tools/content/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace content {

namespace {

// Code points of a UTF-8 text; a malformed byte stands for itself.
std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For C3 A9,
    // extra is 1 and C3 & 1F is 3; shifting by 6 and adding 29 gives E9, "é".
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    // A sequence cut off by the end of the text would read past it, so its lead byte is taken
    // alone.
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace

std::filesystem::path default_font() {
  // A variable that is set but empty counts as unset.
  if (const char* font = std::getenv("GLIMMERFEN_FONT"); font && *font) return font;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

struct TextRenderer::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int size = 0;

  Impl() = default;
  ~Impl() {
    // The face goes first: FT_Done_FreeType also destroys the library's faces, and releasing one
    // afterwards would free it twice.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  void set_size(int pixel_height) {
    // Remembers the last size, so the many width_of() calls of one wrap() set it once.
    if (pixel_height == size) return;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(pixel_height, 1)));
    size = pixel_height;
  }
};

engine::Result<TextRenderer> TextRenderer::open(const std::filesystem::path& font) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) {
    // Null tells Impl's destructor, which runs on this return, that there is nothing to release.
    impl->library = nullptr;
    return engine::Error{"FreeType did not start"};
  }
  if (FT_New_Face(impl->library, font.c_str(), 0, &impl->face) != 0) {
    impl->face = nullptr;
    return engine::Error{"cannot read the font " + font.string() +
                         " (install fonts-dejavu-core or set GLIMMERFEN_FONT)"};
  }
  return TextRenderer(std::move(impl));
}

TextRenderer::TextRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than in the header because unique_ptr can delete Impl only where its
// definition is known.
TextRenderer::~TextRenderer() = default;
TextRenderer::TextRenderer(TextRenderer&&) noexcept = default;
TextRenderer& TextRenderer::operator=(TextRenderer&&) noexcept = default;

int TextRenderer::width_of(std::string_view utf8, int pixel_height) {
  impl_->set_size(pixel_height);
  long pen = 0;
  for (char32_t cp : decode_utf8(utf8)) {
    if (FT_Load_Char(impl_->face, cp, FT_LOAD_DEFAULT) == 0) pen += impl_->face->glyph->advance.x;
  }
  // Advances are in 64ths of a pixel and the sum is rounded up: 600 + 610 = 1210 gives 19 pixels.
  return static_cast<int>((pen + 63) / 64);
}

Mask TextRenderer::render(std::string_view utf8, int pixel_height) {
  impl_->set_size(pixel_height);
  FT_Face face = impl_->face;
  int ascender = static_cast<int>((face->size->metrics.ascender + 63) / 64);
  // FreeType gives the descender as a negative number below the baseline, hence the sign: -512
  // becomes 8 rows.
  int descender = static_cast<int>((-face->size->metrics.descender + 63) / 64);
  Mask mask;
  // Measured before the drawing loop, as it loads glyphs into the same slot. Empty text still gets
  // a mask one pixel wide.
  mask.width = std::max(1, width_of(utf8, pixel_height));
  mask.height = std::max(1, ascender + descender);
  mask.alpha.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
  long pen = 0;
  for (char32_t cp : decode_utf8(utf8)) {
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
    const auto& glyph = *face->glyph;
    const auto& bitmap = glyph.bitmap;
    int left = static_cast<int>(pen / 64) + glyph.bitmap_left;
    // bitmap_top counts upwards from the baseline while mask rows count downwards, so it is
    // subtracted.
    int top = ascender - glyph.bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned col = 0; col < bitmap.width; ++col) {
        int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
        // A glyph's ink may reach beyond its advance, or left of the pen at the start; those
        // pixels are cut off.
        if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) continue;
        auto& a = mask.alpha[static_cast<std::size_t>(y) * mask.width + x];
        // Where neighbouring glyphs overlap the stronger coverage stays, as a sum could overflow
        // the byte. Rows are `pitch` bytes apart, which may be more than the width.
        a = std::max(a, bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col]);
      }
    }
    pen += glyph.advance.x;
  }
  return mask;
}

std::vector<std::string> TextRenderer::wrap(std::string_view utf8, int pixel_height,
                                            int max_width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto end = utf8.find(' ', i);
    if (end == std::string_view::npos) end = utf8.size();
    std::string word(utf8.substr(i, end - i));
    i = end + 1;
    // Leading or repeated spaces give empty words, so they collapse into one space.
    if (word.empty()) continue;
    std::string candidate = line.empty() ? word : line + " " + word;
    // Words are not split: one wider than max_width still gets a line of its own.
    if (!line.empty() && width_of(candidate, pixel_height) > max_width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace content
