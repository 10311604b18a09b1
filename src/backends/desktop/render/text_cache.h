#pragma once

// Text for the renderer: DejaVu Sans (regular and bold) opened once per pixel size, and each
// laid-out text kept as a texture while it stays on screen.
//
// Texts are rendered white and tinted when drawn, so a colour change or a fade costs no
// new texture. A texture unused for a few frames is freed.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

typedef struct _TTF_Font TTF_Font;

namespace engine::desktop {

struct TextLayout {
  SDL_Texture* texture = nullptr;  // null: nothing to draw (empty text, no font)
  int width = 0;
  int height = 0;
};

class TextCache {
 public:
  enum class Align { Left, Center, Right };

  // `font_dir` holds DejaVuSans.ttf and DejaVuSans-Bold.ttf. A missing font is reported
  // once through `error()`; texts then draw as nothing.
  TextCache(SDL_Renderer* renderer, std::string font_dir);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // `text` in UTF-8 wrapped at `wrap_width` pixels (lines break at spaces and newlines).
  TextLayout layout(const std::string& text, int pixel_size, bool bold, int wrap_width,
                    Align align);
  // Frees textures not used since `frames` frames ago; call once a frame.
  void end_frame(int frames = 3);
  std::size_t cached() const { return entries_.size(); }

 private:
  using Key = std::tuple<std::string, int, bool, int, int>;
  struct Entry {
    TextLayout layout;
    std::int64_t used = 0;
  };
  TTF_Font* font(int pixel_size, bool bold);
  int fitting_size(const std::string& text, int pixel_size, bool bold, int wrap_width);

  SDL_Renderer* renderer_;
  std::string font_dir_;
  std::string error_;
  std::map<std::pair<int, bool>, TTF_Font*> fonts_;
  std::map<Key, Entry> entries_;
  std::int64_t frame_ = 0;
};

}  // namespace engine::desktop
