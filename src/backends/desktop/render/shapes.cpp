#include "backends/desktop/render/shapes.h"

#include <algorithm>
#include <cmath>

namespace engine::desktop {

namespace {

SDL_Color sdl(PixelColor c) {
  return {c.r, c.g, c.b, c.a};
}

void fill(SDL_Renderer* renderer, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  SDL_Rect r{x, y, w, h};
  SDL_RenderFillRect(renderer, &r);
}

}  // namespace

ShapeCache::~ShapeCache() {
  for (auto& [key, texture] : corners_) SDL_DestroyTexture(texture);
  for (auto& [key, texture] : icons_) SDL_DestroyTexture(texture);
}

SDL_Texture* ShapeCache::icon(Icon icon, int size) {
  if (icon == Icon::None || size < 1) return nullptr;
  auto key = std::make_pair(icon, size);
  if (auto it = icons_.find(key); it != icons_.end()) return it->second;
  // A window resized again and again would keep a texture per size it passed through.
  if (icons_.size() >= 256) {
    for (auto& [k, texture] : icons_) SDL_DestroyTexture(texture);
    icons_.clear();
  }
  std::vector<Uint32> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  const float pixel = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float c = icon_coverage(icon, (static_cast<float>(x) + 0.5f) * pixel,
                              (static_cast<float>(y) + 0.5f) * pixel, pixel);
      auto alpha = static_cast<Uint32>(std::lround(c * 255));
      pixels[static_cast<std::size_t>(y * size + x)] = (alpha << 24) | 0x00ffffffu;
    }
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, size);
  if (texture) {
    SDL_UpdateTexture(texture, nullptr, pixels.data(), size * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }
  icons_[key] = texture;
  return texture;
}

SDL_Texture* ShapeCache::corner(int radius, int thickness, int which, PixelColor color) {
  const Uint32 rgb = (Uint32{color.r} << 16) | (Uint32{color.g} << 8) | color.b;
  auto key = std::make_tuple(radius, thickness, which, (Uint32{color.a} << 24) | rgb);
  if (auto it = corners_.find(key); it != corners_.end()) return it->second;
  // Colours and sizes that come and go (a fade, a window resized again and again) would
  // keep a texture each.
  if (corners_.size() >= 1024) {
    for (auto& [k, texture] : corners_) SDL_DestroyTexture(texture);
    corners_.clear();
  }
  // The top-left quarter: coverage of each pixel by the disc (or ring) centred at the
  // texture's lower-right corner, sampled 4 x 4 for smooth edges.
  std::vector<Uint32> pixels(static_cast<std::size_t>(radius * radius));
  const float outer = static_cast<float>(radius);
  const float inner = thickness > 0 ? std::max(0.0f, outer - static_cast<float>(thickness)) : -1;
  for (int y = 0; y < radius; ++y) {
    for (int x = 0; x < radius; ++x) {
      int covered = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          float px = outer - (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4);
          float py = outer - (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4);
          float d = std::sqrt(px * px + py * py);
          if (d <= outer && d >= inner) ++covered;
        }
      }
      auto alpha = static_cast<Uint32>(covered * color.a / 16);
      const int to_x = (which & 1) ? radius - 1 - x : x;  // right-hand corners: mirrored
      const int to_y = (which & 2) ? radius - 1 - y : y;  // bottom corners: upside down
      pixels[static_cast<std::size_t>(to_y * radius + to_x)] = (alpha << 24) | rgb;
    }
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, radius, radius);
  if (texture) {
    SDL_UpdateTexture(texture, nullptr, pixels.data(), radius * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }
  corners_[key] = texture;
  return texture;
}

void ShapeCache::rounded_rect(const SDL_FRect& rect, float radius, float outline,
                              PixelColor color) {
  // Whole pixels, so that the pieces neither overlap nor leave gaps (a translucent colour
  // would show either).
  const int x0 = static_cast<int>(std::lround(rect.x));
  const int y0 = static_cast<int>(std::lround(rect.y));
  const int x1 = static_cast<int>(std::lround(rect.x + rect.w));
  const int y1 = static_cast<int>(std::lround(rect.y + rect.h));
  const int w = x1 - x0;
  const int h = y1 - y0;
  if (w <= 0 || h <= 0 || color.a == 0) return;
  // Whole pixels no larger than half the shorter side, so opposite corners never overlap.
  int r = std::min(static_cast<int>(std::lround(radius)), std::min(w, h) / 2);
  int t = outline > 0 ? std::max(1, static_cast<int>(std::lround(outline))) : 0;
  if (t * 2 >= std::min(w, h)) t = 0;  // a border as wide as the shape is the shape

  // An opaque colour is written, not blended: the same pixels, much less work for a
  // software renderer.
  SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  if (r > 0) {
    const SDL_Rect places[4] = {
        {x0, y0, r, r}, {x1 - r, y0, r, r}, {x0, y1 - r, r, r}, {x1 - r, y1 - r, r, r}};
    for (int which = 0; which < 4; ++which) {
      SDL_Texture* quarter = corner(r, t > 0 ? std::min(t, r) : 0, which, color);
      if (!quarter) continue;
      SDL_RenderCopy(renderer_, quarter, nullptr, &places[which]);
    }
  }
  if (t == 0) {
    fill(renderer_, x0 + r, y0, w - 2 * r, r);      // top strip
    fill(renderer_, x0, y0 + r, w, h - 2 * r);      // middle
    fill(renderer_, x0 + r, y1 - r, w - 2 * r, r);  // bottom strip
    return;
  }
  // A border: the straight parts between the corners (a corner wider than the border
  // leaves its inner part to the ring texture).
  fill(renderer_, x0 + r, y0, w - 2 * r, t);      // top
  fill(renderer_, x0 + r, y1 - t, w - 2 * r, t);  // bottom
  fill(renderer_, x0, y0 + r, t, h - 2 * r);      // left
  fill(renderer_, x1 - t, y0 + r, t, h - 2 * r);  // right
  if (t > r) {  // corners smaller than the border: fill the rest of the corner squares
    fill(renderer_, x0 + r, y0 + r, t - r, t - r);
    fill(renderer_, x1 - t, y0 + r, t - r, t - r);
    fill(renderer_, x0 + r, y1 - t, t - r, t - r);
    fill(renderer_, x1 - t, y1 - t, t - r, t - r);
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void ShapeCache::fan(SDL_FPoint centre, const std::vector<SDL_FPoint>& points, PixelColor color,
                     SDL_Texture* texture, SDL_FPoint centre_uv,
                     const std::vector<SDL_FPoint>& uv) {
  if (points.size() < 2) return;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  vertices.reserve(points.size() + 1);
  vertices.push_back({centre, sdl(color), centre_uv});
  for (std::size_t i = 0; i < points.size(); ++i) {
    vertices.push_back({points[i], sdl(color), uv.empty() ? SDL_FPoint{} : uv[i]});
  }
  for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i) {
    indices.insert(indices.end(), {0, i, i + 1});
  }
  SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()),
                     indices.data(), static_cast<int>(indices.size()));
}

void ShapeCache::ring(const std::vector<SDL_FPoint>& outer, const std::vector<SDL_FPoint>& inner,
                      PixelColor color) {
  const std::size_t n = std::min(outer.size(), inner.size());
  if (n < 2) return;
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  for (std::size_t i = 0; i < n; ++i) {
    vertices.push_back({outer[i], sdl(color), {}});
    vertices.push_back({inner[i], sdl(color), {}});
  }
  for (int i = 0; i + 1 < static_cast<int>(n); ++i) {
    int a = 2 * i;
    indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
  SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                     indices.data(), static_cast<int>(indices.size()));
}

}  // namespace engine::desktop
