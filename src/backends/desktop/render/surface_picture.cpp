/*
 * Converts a decoded video picture into the pixel memory of an SDL surface, with libswscale doing
 * both the colour conversion and the scaling. A write first checks its input and readies the
 * converters it needs, and only then locks the surface and touches pixels, so a refusal leaves
 * them as they were. The converters and the padded buffer outlive the call, which spares frames of
 * unchanged shape the setup.
 */
#include "backends/desktop/render/surface_picture.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace engine::desktop {

namespace {

// Pixels a row that libswscale's unscaled vector converters write as one block.
constexpr int kBlockPixels = 16;

// The FFmpeg name of an SDL surface format: SDL names packed pixels by their bits in a
// 32-bit word, FFmpeg by their bytes in memory.
AVPixelFormat surface_format(Uint32 format) {
  // ARGB8888 is the word 0xAARRGGBB; little-endian memory holds it as B, G, R, A, hence BGRA
  // there.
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
    // FFmpeg defines this name in the machine's own byte order, so it needs no choice by
    // endianness.
    case SDL_PIXELFORMAT_RGB565:
      return AV_PIX_FMT_RGB565;
    default:
      return AV_PIX_FMT_NONE;
  }
}

// The picture's planes from column `column` on (even, so that chroma starts on a sample).
void source_planes(const VideoPicture& picture, int column, const std::uint8_t* planes[4],
                   int strides[4]) {
  const bool yuv = picture.format == PictureFormat::Yuv420;
  for (int i = 0; i < picture.plane_count(); ++i) {
    const auto p = static_cast<std::size_t>(i);
    // Offsets are in bytes: column 1072 is 1072 into the luma plane, 536 into each chroma plane,
    // or 4288 into RGBA.
    const int offset = !yuv ? column * 4 : (i == 0 ? column : column / 2);
    planes[i] = picture.planes[p] + offset;
    strides[i] = picture.strides[p];
  }
}

}  // namespace

SurfacePicture::Converter::~Converter() {
  sws_freeContext(context);
}

bool SurfacePicture::Converter::prepare(const VideoPicture& picture, int from, int source_width,
                                        int width, int height, int to) {
  const std::array<int, 6> wanted{source_width, picture.height, from, width, height, to};
  // The context is tested too, because a failed call leaves it null beside the shape of an earlier
  // success.
  if (context && wanted == shape) return true;
  // This call may free the context passed in, so its result must replace the old pointer even when
  // it is null.
  context = sws_getCachedContext(
      context, source_width, picture.height, static_cast<AVPixelFormat>(from), width, height,
      static_cast<AVPixelFormat>(to), SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!context) return false;
  if (picture.format == PictureFormat::Yuv420) {
    // Asked with the full picture's size even for the strip, so both parts of a split picture get
    // the same colours.
    SDL_YUV_CONVERSION_MODE mode =
        SDL_GetYUVConversionModeForResolution(picture.width, picture.height);
    const int space = mode == SDL_YUV_CONVERSION_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    // SDL's JPEG mode is BT.601 with full range, so it shares the 601 coefficients and differs
    // only here.
    const int full_range = mode == SDL_YUV_CONVERSION_JPEG ? 1 : 0;
    // The target is full-range RGB; brightness 0 and 1 << 16 (1.0 in 16.16 fixed point) for
    // contrast and saturation change nothing.
    sws_setColorspaceDetails(context, sws_getCoefficients(space), full_range,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  }
  shape = wanted;
  return true;
}

bool SurfacePicture::supports(const SDL_PixelFormat& format) {
  return surface_format(format.format) != AV_PIX_FMT_NONE;
}

bool SurfacePicture::write(const VideoPicture& picture, SDL_Surface& surface,
                           const SDL_Rect& area) {
  if (!surface.format || !surface.pixels) return false;
  const AVPixelFormat to = surface_format(surface.format->format);
  const int bytes = surface.format->BytesPerPixel;
  // Compared by subtraction, since area.x + area.w could overflow: on a 1080-pixel surface an area
  // 500 wide may start at 580 at most.
  if (to == AV_PIX_FMT_NONE || !picture.valid() || bytes <= 0 ||
      surface.pitch < surface.w * bytes || area.w <= 0 || area.h <= 0 || area.x < 0 || area.y < 0 ||
      area.x > surface.w - area.w || area.y > surface.h - area.h)
    return false;
  const AVPixelFormat from =
      picture.format == PictureFormat::Yuv420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGBA;
  const bool unscaled = picture.width == area.w && picture.height == area.h;
  // Columns after the last whole block; those of an unscaled picture go through the strip.
  const int tail = area.w % kBlockPixels;
  // Unscaled at 1080 wide, 1072 columns go direct and 8 through the strip; below 16 wide, direct
  // is 0 and only the strip is used.
  const int direct = unscaled ? area.w - tail : area.w;
  if (direct > 0 &&
      !whole_.prepare(picture, from, unscaled ? direct : picture.width, direct, area.h, to))
    return false;
  if (unscaled && tail > 0 && !strip_.prepare(picture, from, tail, tail, area.h, to)) return false;

  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return false;
  // Read after locking, as a surface that must be locked has dependable pixels only while locked.
  std::uint8_t* target = static_cast<std::uint8_t*>(surface.pixels) +
                         static_cast<std::ptrdiff_t>(area.y) * surface.pitch +
                         static_cast<std::ptrdiff_t>(area.x) * bytes;
  // Only an unscaled picture can be split, since there each target column comes from the source
  // column of the same number.
  if (!unscaled && tail > 0) {
    convert_through(padded_, whole_, picture, 0, area.w, area.h, target, surface.pitch, bytes);
  } else {
    if (direct > 0) {
      const std::uint8_t* sources[4] = {};
      int strides[4] = {};
      source_planes(picture, 0, sources, strides);
      std::uint8_t* const targets[4] = {target, nullptr, nullptr, nullptr};
      const int target_strides[4] = {surface.pitch, 0, 0, 0};
      // The context's source width is `direct`; the strides step over the remaining columns.
      sws_scale(whole_.context, sources, strides, 0, picture.height, targets, target_strides);
    }
    if (tail > 0) {
      convert_through(padded_, strip_, picture, direct, tail, area.h,
                      target + static_cast<std::ptrdiff_t>(direct) * bytes, surface.pitch, bytes);
    }
  }
  if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
  return true;
}

// The converter must already be prepared for exactly this width and height.
void SurfacePicture::convert_through(std::vector<std::uint8_t>& padded, const Converter& converter,
                                     const VideoPicture& picture, int column, int width, int height,
                                     std::uint8_t* target, int pitch, int bytes_per_pixel) {
  // Rows of whole blocks and one block more, so the converter's last block stays inside.
  const int padded_pitch = (width / kBlockPixels + 2) * kBlockPixels * bytes_per_pixel;
  // For 8 columns of 4 bytes a padded row is 128 bytes, of which 32 are used.
  padded.resize(static_cast<std::size_t>(padded_pitch) * static_cast<std::size_t>(height));
  const std::uint8_t* sources[4] = {};
  int strides[4] = {};
  source_planes(picture, column, sources, strides);
  std::uint8_t* const targets[4] = {padded.data(), nullptr, nullptr, nullptr};
  const int target_strides[4] = {padded_pitch, 0, 0, 0};
  sws_scale(converter.context, sources, strides, 0, picture.height, targets, target_strides);
  const auto row_bytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(bytes_per_pixel);
  // The two pitches differ, so rows are copied singly, leaving the converter's overrun behind in
  // the padding.
  for (int row = 0; row < height; ++row) {
    std::memcpy(target + static_cast<std::ptrdiff_t>(row) * pitch,
                padded.data() + static_cast<std::ptrdiff_t>(row) * padded_pitch, row_bytes);
  }
}

}  // namespace engine::desktop
