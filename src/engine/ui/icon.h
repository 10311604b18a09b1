#pragma once

// Vector icons: the interface's pictograms as data of the UI model, so that every renderer
// draws the same shapes from the same description.
//
// An icon is a list of parts in a box of 1 x 1 (x to the right, y downwards, (0, 0) the
// top-left corner): filled polygons, round-capped lines, arcs and discs, each either
// adding to the shape or cutting out of what the parts before it drew (a gear's hole, a
// lock's keyhole). `icon_coverage` is the shape's exact coverage of a point, with a soft
// edge one pixel wide, so a renderer can rasterise an icon at any size with clean edges;
// one that draws paths instead (a canvas) follows the parts in order, cutting with
// "destination-out".

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class Icon : std::uint8_t {
  None,
  Settings,
  Share,
  Home,
  Back,
  Lock,
  Star,
  Tick,
  Cross,
  SoundOn,
  SoundOff,
  MusicOn,
  MusicOff,
  Next,
  Retry,
};

struct IconPart {
  enum class Kind : std::uint8_t {
    Polygon,  // `points`, filled (even-odd)
    Line,     // `points` as a polyline `width` wide, round caps and joins
    Arc,      // `centre`, `radius`, from `from` to `to` degrees clockwise from 12 o'clock,
              // `width` wide, round caps
    Disc,     // `centre`, `radius`
  };
  Kind kind = Kind::Polygon;
  bool cut = false;  // erases what the parts before it drew
  std::vector<Vec2> points;
  Vec2 centre{};
  float radius = 0;
  float from = 0;
  float to = 360;
  float width = 0;
};

// The parts of `icon` in drawing order; empty for Icon::None.
std::span<const IconPart> icon_parts(Icon icon);

// How much of a point (x, y) of the unit box the icon covers, 0..1, with an edge
// `pixel` units soft (the size of one pixel in the unit box: 1 / the drawn size).
float icon_coverage(Icon icon, float x, float y, float pixel);

// The icon's name as scripts and logs write it ("settings", "sound-off"); "" for None.
std::string_view icon_name(Icon icon);

}  // namespace engine
