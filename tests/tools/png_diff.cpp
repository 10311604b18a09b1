// png_diff REFERENCE ACTUAL [DIFF]: exit 0 when the pictures match within the tolerance of
// the reference screens, 1 when they do not (a DIFF picture marks the pixels that differ),
// 2 when one cannot be read.
//
// Tolerance: a pixel differs when a channel is more than 24 steps away; the pictures match
// when at most 0.5 % of the pixels differ (anti-aliased edges and font hinting may move by
// a pixel between library versions; a changed screen moves far more).

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>

namespace {

SDL_Surface* load(const char* path) {
  SDL_Surface* loaded = IMG_Load(path);
  if (!loaded) {
    std::fprintf(stderr, "png_diff: cannot read %s: %s\n", path, IMG_GetError());
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: png_diff REFERENCE ACTUAL [DIFF]\n");
    return 2;
  }
  SDL_Surface* want = load(argv[1]);
  SDL_Surface* got = load(argv[2]);
  if (!want || !got) return 2;
  if (want->w != got->w || want->h != got->h) {
    std::fprintf(stderr, "png_diff: %s is %dx%d, %s is %dx%d\n", argv[1], want->w, want->h, argv[2],
                 got->w, got->h);
    return 1;
  }
  SDL_Surface* diff =
      SDL_CreateRGBSurfaceWithFormat(0, want->w, want->h, 32, SDL_PIXELFORMAT_RGBA32);
  long differing = 0;
  for (int y = 0; y < want->h; ++y) {
    auto* a = static_cast<Uint8*>(want->pixels) + y * want->pitch;
    auto* b = static_cast<Uint8*>(got->pixels) + y * got->pitch;
    auto* d = static_cast<Uint8*>(diff->pixels) + y * diff->pitch;
    for (int x = 0; x < want->w; ++x) {
      bool off = false;
      for (int c = 0; c < 3; ++c) off |= std::abs(a[4 * x + c] - b[4 * x + c]) > 24;
      differing += off;
      d[4 * x + 0] = off ? 255 : a[4 * x + 0] / 4;
      d[4 * x + 1] = off ? 0 : a[4 * x + 1] / 4;
      d[4 * x + 2] = off ? 0 : a[4 * x + 2] / 4;
      d[4 * x + 3] = 255;
    }
  }
  const long total = static_cast<long>(want->w) * want->h;
  const bool same = differing * 200 <= total;
  if (!same) {
    std::fprintf(stderr, "png_diff: %ld of %ld pixels differ (%.2f %%, at most 0.5 %%)\n",
                 differing, total, 100.0 * differing / total);
    if (argc > 3) IMG_SavePNG(diff, argv[3]);
  }
  SDL_FreeSurface(diff);
  SDL_FreeSurface(want);
  SDL_FreeSurface(got);
  return same ? 0 : 1;
}
