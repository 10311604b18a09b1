/*
 * Converts a video picture to the surface's pixel format and scales it into a rectangle with a
 * single swscale call. write() first turns down anything it cannot handle, then sets up the
 * scaling context if the sizes or formats changed, and only then locks the surface and lets
 * swscale write into it. The context is kept between calls, so a run of pictures of one shape pays
 * for the set-up once.
 */
#include "backends/desktop/render/surface_picture.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace engine::desktop {

namespace {

// The FFmpeg name of an SDL surface format: SDL names packed pixels by their bits in a
// 32-bit word, FFmpeg by their bytes in memory.
AVPixelFormat surface_format(Uint32 format) {
  // On a little-endian machine the word 0xAARRGGBB lies in memory as B, G, R, A, so ARGB8888
  // becomes BGRA.
  const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
  switch (format) {
    case SDL_PIXELFORMAT_XRGB8888:
      return little ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_0RGB;
    case SDL_PIXELFORMAT_ARGB8888:
      return little ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    case SDL_PIXELFORMAT_XBGR8888:
      return little ? AV_PIX_FMT_RGB0 : AV_PIX_FMT_0BGR;
    case SDL_PIXELFORMAT_ABGR8888:
      return little ? AV_PIX_FMT_RGBA : AV_PIX_FMT_ABGR;
    case SDL_PIXELFORMAT_RGB565:
      return AV_PIX_FMT_RGB565;
    default:
      return AV_PIX_FMT_NONE;
  }
}

}  // namespace

SurfacePicture::~SurfacePicture() {
  sws_freeContext(context_);
}

bool SurfacePicture::supports(const SDL_PixelFormat& format) {
  return surface_format(format.format) != AV_PIX_FMT_NONE;
}

bool SurfacePicture::write(const VideoPicture& picture, SDL_Surface& surface,
                           const SDL_Rect& area) {
  const AVPixelFormat to = surface_format(surface.format->format);
  // swscale gets only a start pointer and a stride, so this test is what keeps it inside the
  // surface: x 95 with width 10 is refused on a surface 100 wide.
  if (to == AV_PIX_FMT_NONE || !picture.valid() || area.w <= 0 || area.h <= 0 || area.x < 0 ||
      area.y < 0 || area.x + area.w > surface.w || area.y + area.h > surface.h)
    return false;
  const bool yuv = picture.format == PictureFormat::Yuv420;
  const AVPixelFormat from = yuv ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGBA;

  const std::array<int, 6> shape{picture.width, picture.height, from, area.w, area.h, to};
  if (!context_ || shape != shape_) {
    // The call frees or reuses the old context itself, so overwriting the pointer leaks nothing.
    // shape_ is updated only after success.
    context_ = sws_getCachedContext(context_, picture.width, picture.height, from, area.w, area.h,
                                    to, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!context_) return false;
    if (yuv) {
      SDL_YUV_CONVERSION_MODE mode =
          SDL_GetYUVConversionModeForResolution(picture.width, picture.height);
      // The JPEG mode shares the BT.601 coefficients and differs only in using the full range.
      const int space = mode == SDL_YUV_CONVERSION_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
      const int full_range = mode == SDL_YUV_CONVERSION_JPEG ? 1 : 0;
      // The RGB side is full range; 0 leaves brightness alone, and 1 << 16 is 1.0 in 16.16 fixed
      // point for contrast and saturation.
      sws_setColorspaceDetails(context_, sws_getCoefficients(space), full_range,
                               sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    shape_ = shape;
  }

  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return false;
  const int bytes = surface.format->BytesPerPixel;
  // The rectangle's first pixel: x 10, y 4 with 4 bytes per pixel and a pitch of 4000 is 16000 +
  // 40 bytes in.
  std::uint8_t* target = static_cast<std::uint8_t*>(surface.pixels) +
                         static_cast<std::ptrdiff_t>(area.y) * surface.pitch + area.x * bytes;
  std::uint8_t* const targets[4] = {target, nullptr, nullptr, nullptr};
  const int target_strides[4] = {surface.pitch, 0, 0, 0};
  const int planes = picture.plane_count();
  const std::uint8_t* sources[4] = {};
  int strides[4] = {};
  for (int i = 0; i < planes; ++i) {
    sources[i] = picture.planes[static_cast<std::size_t>(i)];
    strides[i] = picture.strides[static_cast<std::size_t>(i)];
  }
  sws_scale(context_, sources, strides, 0, picture.height, targets, target_strides);
  if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
  return true;
}

}  // namespace engine::desktop
