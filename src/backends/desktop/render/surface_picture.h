#pragma once

// Writes a video picture straight into a rectangle of the software renderer's surface:
// converted from YUV 4:2:0 (or RGBA) and scaled in one pass with libswscale. A clip that
// fills the window then costs one pass over its pixels, where a streaming texture costs
// three (the planes copied into the texture, converted, then copied onto the surface).
//
// The colours follow SDL's conversion mode for YUV textures (BT.601, limited range, unless
// the program asks for another), so that a clip looks the same whichever path drew it.

#include <SDL.h>

#include <array>

#include "engine/media/video_backend.h"

struct SwsContext;

namespace engine::desktop {

class SurfacePicture {
 public:
  SurfacePicture() = default;
  ~SurfacePicture();
  SurfacePicture(const SurfacePicture&) = delete;
  SurfacePicture& operator=(const SurfacePicture&) = delete;

  // Whether pictures can be written into surfaces of this pixel format.
  static bool supports(const SDL_PixelFormat& format);

  // Writes `picture` scaled to `area`, which lies inside `surface`; false (nothing
  // written) when the picture is invalid or the surface's format is not supported.
  bool write(const VideoPicture& picture, SDL_Surface& surface, const SDL_Rect& area);

 private:
  SwsContext* context_ = nullptr;
  // What the context was set up for: source size and format, area size, surface format.
  std::array<int, 6> shape_{};
};

}  // namespace engine::desktop
