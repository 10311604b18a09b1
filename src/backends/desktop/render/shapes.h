#pragma once

// Filled and outlined shapes on an SDL renderer: rounded rectangles with anti-aliased
// corners (a corner texture per radius, cached), polygons for radial fills and rotated
// shapes, and the UI model's vector icons (a texture per icon and size, cached).
//
// Coordinates are window pixels, y down. Colours are 0..255 with straight alpha.

#include <SDL.h>

#include <map>
#include <tuple>
#include <vector>

#include "engine/ui/icon.h"

namespace engine::desktop {

struct PixelColor {
  Uint8 r = 255, g = 255, b = 255, a = 255;
};

class ShapeCache {
 public:
  explicit ShapeCache(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~ShapeCache();
  ShapeCache(const ShapeCache&) = delete;
  ShapeCache& operator=(const ShapeCache&) = delete;

  // A rectangle with corners rounded by `radius` pixels (capped at half the shorter side);
  // with `outline` > 0 only a border that wide.
  void rounded_rect(const SDL_FRect& rect, float radius, float outline, PixelColor color);
  // A convex or star-shaped polygon around `centre`, drawn as a fan; `uv` (same size as
  // `points`, or empty) maps a texture onto it.
  void fan(SDL_FPoint centre, const std::vector<SDL_FPoint>& points, PixelColor color,
           SDL_Texture* texture = nullptr, SDL_FPoint centre_uv = {},
           const std::vector<SDL_FPoint>& uv = {});
  // A ring between two polygons of equal size (outer[i] pairs with inner[i]), closed.
  void ring(const std::vector<SDL_FPoint>& outer, const std::vector<SDL_FPoint>& inner,
            PixelColor color);
  // A white picture of `icon`, `size` pixels square, its alpha the icon's coverage; tint it
  // with the colour and alpha mods. Null for Icon::None or a size below 1.
  SDL_Texture* icon(Icon icon, int size);

 private:
  // A white quarter disc (or quarter ring) of `radius` pixels, alpha covering the shape.
  // The quarter of a disc (or ring) for one corner: 0 top-left, 1 top-right, 2 bottom-left,
  // 3 bottom-right. Each corner has a texture of its own: a software renderer copies a
  // texture fast but flips one slowly (through a scratch surface per copy), and blends one
  // of its own colour some times faster than one it must tint first.
  SDL_Texture* corner(int radius, int thickness, int which, PixelColor color);

  SDL_Renderer* renderer_;
  std::map<std::tuple<int, int, int, Uint32>, SDL_Texture*> corners_;
  std::map<std::pair<Icon, int>, SDL_Texture*> icons_;
};

}  // namespace engine::desktop
