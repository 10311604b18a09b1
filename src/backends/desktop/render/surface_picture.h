#pragma once

// Writes a video picture straight into a rectangle of the software renderer's surface:
// converted from YUV 4:2:0 (or RGBA) and scaled in one pass with libswscale. A clip that
// fills the window then costs one pass over its pixels, where a streaming texture costs
// three (the planes copied into the texture, converted, then copied onto the surface).
//
// The colours follow SDL's conversion mode for YUV textures (BT.601, limited range, unless
// the program asks for another), so that a clip looks the same whichever path drew it.
//
// libswscale's vector converters write whole blocks of pixels a row (16 when the picture
// keeps its size, 8 when it is scaled), past the row's end when the width is not a whole
// number of blocks; straight into a window's pixels that is a write past the end of its
// buffer on the last row, and over the pixels right of the area on the others. So a
// picture that keeps its size is written in two parts, the columns up to the last whole
// block straight into the surface and the few after them through a small padded buffer
// of the writer's own; a scaled one whose width is not whole blocks goes through a padded
// buffer of the area's size, then row by row into the surface.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/media/video_backend.h"

struct SwsContext;

namespace engine::desktop {

class SurfacePicture {
 public:
  SurfacePicture() = default;
  ~SurfacePicture() = default;
  SurfacePicture(const SurfacePicture&) = delete;
  SurfacePicture& operator=(const SurfacePicture&) = delete;

  // Whether pictures can be written into surfaces of this pixel format.
  static bool supports(const SDL_PixelFormat& format);

  // Writes `picture` scaled to `area`; false (nothing written) when the picture is
  // invalid, the surface's format is not supported, its pitch cannot hold its rows, or
  // `area` does not lie inside it. Never writes outside `area`.
  bool write(const VideoPicture& picture, SDL_Surface& surface, const SDL_Rect& area);

 private:
  // One libswscale context, kept while the shape it was made for stays the same.
  struct Converter {
    SwsContext* context = nullptr;
    // Source size and format, target size and format.
    std::array<int, 6> shape{};
    ~Converter();
    bool prepare(const VideoPicture& picture, int from, int source_width, int width, int height,
                 int to);
  };

  // Converts the picture's columns from `column` on into `width` x `height` pixels at
  // `target` through `padded_`.
  static void convert_through(std::vector<std::uint8_t>& padded, const Converter& converter,
                              const VideoPicture& picture, int column, int width, int height,
                              std::uint8_t* target, int pitch, int bytes_per_pixel);

  Converter whole_;
  Converter strip_;
  std::vector<std::uint8_t> padded_;
};

}  // namespace engine::desktop
