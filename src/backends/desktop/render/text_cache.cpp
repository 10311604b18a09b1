/*
 * Turns strings into white textures and keeps them by text, requested size, weight, wrap width and
 * alignment. layout() answers from the cache when it can; otherwise it shrinks the size until the
 * longest word fits, renders through SDL_ttf and stores the result. end_frame() advances the frame
 * number that layout() stamps on entries, and frees those that have gone unused. The cache owns
 * the textures, so a returned layout is only good while its entry lives.
 */
#include "backends/desktop/render/text_cache.h"

#include <SDL_ttf.h>

#include <algorithm>

namespace engine::desktop {

TextCache::TextCache(SDL_Renderer* renderer, std::string font_dir)
    : renderer_(renderer), font_dir_(std::move(font_dir)) {
  if (!TTF_WasInit() && TTF_Init() != 0) error_ = std::string("SDL_ttf: ") + TTF_GetError();
}

TextCache::~TextCache() {
  // SDL_DestroyRenderer frees its textures too, so the cache has to go before its renderer.
  for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.layout.texture);
  for (auto& [key, font] : fonts_) {
    if (font) TTF_CloseFont(font);
  }
}

TTF_Font* TextCache::font(int pixel_size, bool bold) {
  auto key = std::make_pair(pixel_size, bold);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  std::string path = font_dir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixel_size);
  if (!font && error_.empty()) error_ = "cannot open the font " + path + ": " + TTF_GetError();
  // A failed open is stored as null as well, so a missing file is tried once per size and weight,
  // not once per text.
  fonts_[key] = font;
  return font;
}

int TextCache::fitting_size(const std::string& text, int pixel_size, bool bold, int wrap_width) {
  // A word wider than the rectangle would be cut in two: the size shrinks until the
  // widest word fits, as a phone's best-fit text does. Glyph widths do not scale exactly
  // with the size, so the fit is measured again at the smaller size.
  for (int attempt = 0; attempt < 4 && pixel_size > 1; ++attempt) {
    TTF_Font* f = font(pixel_size, bold);
    if (!f) return pixel_size;
    int widest = 0;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of(" \n", start);
      if (end == std::string::npos) end = text.size();
      if (end > start) {
        int w = 0;
        TTF_SizeUTF8(f, text.substr(start, end - start).c_str(), &w, nullptr);
        widest = std::max(widest, w);
      }
      start = end + 1;
    }
    if (widest <= wrap_width) return pixel_size;
    // Size 40 with a 300 pixel word and a wrap of 200 gives min(39, 26) = 26. The pixel_size - 1
    // bound makes every attempt shrink.
    pixel_size = std::max(1, std::min(pixel_size - 1, pixel_size * wrap_width / widest));
  }
  return pixel_size;
}

TextLayout TextCache::layout(const std::string& text, int pixel_size, bool bold, int wrap_width,
                             Align align) {
  if (text.empty() || pixel_size < 1) return {};
  // Capped before the key is built, so requests for 600 and 900 share one entry.
  pixel_size = std::min(pixel_size, 512);
  wrap_width = std::max(1, wrap_width);
  // The key holds the requested size, not the fitted one, so a hit skips the measuring.
  Key key{text, pixel_size, bold, wrap_width, static_cast<int>(align)};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.used = frame_;
    return it->second.layout;
  }
  Entry entry;
  entry.used = frame_;
  pixel_size = fitting_size(text, pixel_size, bold, wrap_width);
  if (TTF_Font* f = font(pixel_size, bold)) {
    // Alignment is state on the shared font, left over from the previous text, so it is set before
    // each render.
    TTF_SetFontWrappedAlign(f, align == Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                               : align == Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                       : TTF_WRAPPED_ALIGN_CENTER);
    // One line when it fits: the wrapped renderer makes every text as wide as the wrap.
    int one_line = 0;
    TTF_SizeUTF8(f, text.c_str(), &one_line, nullptr);
    bool single = one_line <= wrap_width && text.find('\n') == std::string::npos;
    SDL_Surface* surface =
        single ? TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})
               : TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                static_cast<Uint32>(wrap_width));
    if (surface) {
      entry.layout.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      entry.layout.width = surface->w;
      entry.layout.height = surface->h;
      if (entry.layout.texture) SDL_SetTextureBlendMode(entry.layout.texture, SDL_BLENDMODE_BLEND);
      SDL_FreeSurface(surface);
    }
  }
  // Stored even when rendering failed: the null texture then stands for this text, and it is not
  // rendered again while it stays in use.
  entries_.emplace(std::move(key), entry);
  return entry.layout;
}

void TextCache::end_frame(int frames) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // With 3 frames, a text last used in frame 10 survives the ends of frames 11 and 12 and is
    // freed at the end of 13.
    if (frame_ - it->second.used >= frames) {
      SDL_DestroyTexture(it->second.layout.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  ++frame_;
}

}  // namespace engine::desktop
