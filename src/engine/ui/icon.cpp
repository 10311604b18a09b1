/*
 * Describes each icon as an ordered list of simple shapes in a unit square whose y axis points
 * down, and turns those shapes into pixel coverage. The lists are built once, on first use, and
 * looked up by the icon's numeric value. For a sample point, the signed distance to each part
 * becomes a soft-edged coverage, which is added to or cut from what the earlier parts left. The
 * order of the parts therefore matters: a cut affects just the parts before it.
 */
#include "engine/ui/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

using Kind = IconPart::Kind;

IconPart polygon(std::vector<Vec2> points, bool cut = false) {
  IconPart part;
  part.kind = Kind::Polygon;
  part.points = std::move(points);
  part.cut = cut;
  return part;
}

IconPart line(std::vector<Vec2> points, float width, bool cut = false) {
  IconPart part;
  part.kind = Kind::Line;
  part.points = std::move(points);
  part.width = width;
  part.cut = cut;
  return part;
}

// Angles are degrees clockwise from 12 o'clock, as in on_circle, with from below to; from may be
// negative.
IconPart arc(Vec2 centre, float radius, float from, float to, float width) {
  IconPart part;
  part.kind = Kind::Arc;
  part.centre = centre;
  part.radius = radius;
  part.from = from;
  part.to = to;
  part.width = width;
  return part;
}

IconPart disc(Vec2 centre, float radius, bool cut = false) {
  IconPart part;
  part.kind = Kind::Disc;
  part.centre = centre;
  part.radius = radius;
  part.cut = cut;
  return part;
}

IconPart box(float x0, float y0, float x1, float y1, bool cut = false) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, cut);
}

// The point at `degrees` clockwise from 12 o'clock on a circle.
Vec2 on_circle(Vec2 centre, float radius, float degrees) {
  const float a = degrees * std::numbers::pi_v<float> / 180;
  // Cosine is subtracted because y grows downwards. Around (0.5, 0.5) with radius 0.3, 0 degrees
  // gives (0.5, 0.2) and 90 degrees gives (0.8, 0.5).
  return {centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)};
}

std::vector<IconPart> speaker() {
  return {polygon({{0.10f, 0.38f},
                   {0.28f, 0.38f},
                   {0.50f, 0.17f},
                   {0.50f, 0.83f},
                   {0.28f, 0.62f},
                   {0.10f, 0.62f}})};
}

std::vector<IconPart> note() {
  return {disc({0.29f, 0.76f}, 0.12f), disc({0.73f, 0.68f}, 0.12f),
          line({{0.40f, 0.76f}, {0.40f, 0.22f}}, 0.07f),
          line({{0.84f, 0.68f}, {0.84f, 0.14f}}, 0.07f),
          polygon({{0.365f, 0.18f}, {0.875f, 0.09f}, {0.875f, 0.24f}, {0.365f, 0.33f}})};
}

std::vector<IconPart> arrow(bool right) {
  // Drawn pointing left; the right arrow mirrors x, so the tip at 0.22 moves to 0.78.
  auto x = [right](float v) { return right ? 1 - v : v; };
  return {line({{x(0.80f), 0.5f}, {x(0.24f), 0.5f}}, 0.12f),
          line({{x(0.50f), 0.22f}, {x(0.22f), 0.5f}, {x(0.50f), 0.78f}}, 0.12f)};
}

std::vector<IconPart> make(Icon icon) {
  switch (icon) {
    case Icon::None:
      return {};
    case Icon::Settings: {
      std::vector<IconPart> parts{disc({0.5f, 0.5f}, 0.29f)};
      for (int i = 0; i < 8; ++i) {
        // The half step of 22.5 puts gaps, not teeth, at the top, bottom and sides. Teeth start at
        // radius 0.26, inside the disc's 0.29, so no seam shows.
        float deg = 22.5f + 45.0f * static_cast<float>(i);
        parts.push_back(line(
            {on_circle({0.5f, 0.5f}, 0.26f, deg), on_circle({0.5f, 0.5f}, 0.38f, deg)}, 0.14f));
      }
      // The hole has to follow the disc, or the disc would fill it again.
      parts.push_back(disc({0.5f, 0.5f}, 0.12f, true));
      return parts;
    }
    case Icon::Share:
      return {line({{0.72f, 0.22f}, {0.28f, 0.5f}, {0.72f, 0.78f}}, 0.07f),
              disc({0.72f, 0.22f}, 0.13f), disc({0.28f, 0.5f}, 0.13f), disc({0.72f, 0.78f}, 0.13f)};
    case Icon::Home:
      return {polygon({{0.5f, 0.10f}, {0.94f, 0.50f}, {0.06f, 0.50f}}),
              box(0.19f, 0.44f, 0.81f, 0.88f), box(0.42f, 0.62f, 0.58f, 0.88f, true)};
    case Icon::Back:
      return arrow(false);
    case Icon::Next:
      return arrow(true);
    case Icon::Lock:
      // The arc is the upper half of the shackle. Its legs stand at 0.5 less and plus the radius
      // 0.19 and reach to 0.48, into the body that starts at 0.46; the keyhole cuts come after the
      // body.
      return {arc({0.5f, 0.38f}, 0.19f, -90, 90, 0.09f),
              line({{0.31f, 0.38f}, {0.31f, 0.48f}}, 0.09f),
              line({{0.69f, 0.38f}, {0.69f, 0.48f}}, 0.09f),
              box(0.17f, 0.46f, 0.83f, 0.90f),
              disc({0.5f, 0.62f}, 0.07f, true),
              line({{0.5f, 0.62f}, {0.5f, 0.77f}}, 0.06f, true)};
    case Icon::Star: {
      std::vector<Vec2> points;
      for (int i = 0; i < 10; ++i) {
        // Even steps are the tips and odd steps the notches between them, 36 degrees apart. The
        // centre sits at 0.54 because the upper tip reaches farther than the lower two, which
        // balances the margins.
        float radius = i % 2 == 0 ? 0.48f : 0.20f;
        points.push_back(on_circle({0.5f, 0.54f}, radius, 36.0f * static_cast<float>(i)));
      }
      return {polygon(std::move(points))};
    }
    case Icon::Tick:
      return {line({{0.18f, 0.53f}, {0.41f, 0.75f}, {0.82f, 0.29f}}, 0.14f)};
    case Icon::Cross:
      return {line({{0.24f, 0.24f}, {0.76f, 0.76f}}, 0.14f),
              line({{0.76f, 0.24f}, {0.24f, 0.76f}}, 0.14f)};
    case Icon::SoundOn: {
      auto parts = speaker();
      // 90 degrees points right, so 45 to 135 opens the waves away from the speaker.
      parts.push_back(arc({0.50f, 0.5f}, 0.17f, 45, 135, 0.07f));
      parts.push_back(arc({0.50f, 0.5f}, 0.32f, 45, 135, 0.07f));
      return parts;
    }
    case Icon::SoundOff: {
      auto parts = speaker();
      parts.push_back(line({{0.64f, 0.37f}, {0.90f, 0.63f}}, 0.08f));
      parts.push_back(line({{0.90f, 0.37f}, {0.64f, 0.63f}}, 0.08f));
      return parts;
    }
    case Icon::MusicOn:
      return note();
    case Icon::MusicOff: {
      auto parts = note();
      // A slash with a gap either side, so it reads over the note.
      parts.push_back(line({{0.10f, 0.10f}, {0.90f, 0.90f}}, 0.20f, true));
      // Drawn after the wider cut, which would otherwise erase it; the widths leave a gap of 0.06
      // on either side.
      parts.push_back(line({{0.10f, 0.10f}, {0.90f, 0.90f}}, 0.08f));
      return parts;
    }
    case Icon::Retry: {
      // Most of a circle, its head at the end pointing on round the circle (clockwise).
      const Vec2 centre{0.5f, 0.53f};
      constexpr float kRadius = 0.30f, kEnd = 320;
      const Vec2 end = on_circle(centre, kRadius, kEnd);
      // Dividing by the radius gives a unit vector, so the head's sizes below are in icon units.
      const Vec2 outward = (end - centre) * (1 / kRadius);
      // A quarter turn clockwise with y down: outward (0, -1), at the top, gives (1, 0), to the
      // right.
      const Vec2 along{-outward.y, outward.x};
      return {arc(centre, kRadius, 40, kEnd, 0.11f),
              polygon({end + outward * 0.17f, end + along * 0.2f, end - outward * 0.17f})};
    }
  }
  return {};
}

// The index is the icon's numeric value, so this size and the name list in icon_name must grow
// together with the icons.
const std::array<std::vector<IconPart>, 15>& table() {
  static const std::array<std::vector<IconPart>, 15> parts = [] {
    std::array<std::vector<IconPart>, 15> all;
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = make(static_cast<Icon>(i));
    return all;
  }();
  return parts;
}

float length(Vec2 v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}

float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a, ap = p - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  // Clamping keeps the nearest point on the segment: past b, t stays 1 and the distance is to b
  // itself. A segment of zero length is treated as the point a.
  const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
  return length(p - (a + ab * t));
}

// Signed distance to the part's edge: negative inside.
float distance(const IconPart& part, Vec2 p) {
  switch (part.kind) {
    case Kind::Disc:
      return length(p - part.centre) - part.radius;
    case Kind::Line: {
      float d = 1e9f;
      for (std::size_t i = 0; i + 1 < part.points.size(); ++i)
        d = std::min(d, segment_distance(p, part.points[i], part.points[i + 1]));
      // Subtracting half the width from a distance to the centre line gives round ends and joints.
      return d - part.width / 2;
    }
    case Kind::Arc: {
      const Vec2 v = p - part.centre;
      // The inverse of on_circle, with x first and y negated, so 0 is up and angles grow
      // clockwise.
      float deg = std::atan2(v.x, -v.y) * 180 / std::numbers::pi_v<float>;
      // Bring the angle into [from, from + 360).
      while (deg < part.from) deg += 360;
      while (deg >= part.from + 360) deg -= 360;
      float d;
      if (deg <= part.to) {
        d = std::abs(length(v) - part.radius);
      } else {
        // Outside the sweep the nearest point is one of the two ends, which rounds them off. For
        // an arc from 40 to 320, a point straight up has angle 360 and lands here.
        d = std::min(length(p - on_circle(part.centre, part.radius, part.from)),
                     length(p - on_circle(part.centre, part.radius, part.to)));
      }
      return d - part.width / 2;
    }
    case Kind::Polygon: {
      const auto& pts = part.points;
      bool inside = false;
      float d = 1e9f;
      // j starts at the last point, so the closing edge is included.
      for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Vec2 a = pts[i], b = pts[j];
        // Counts edges crossed by a ray to the right; an odd number means inside. The first test
        // fails for a horizontal edge, so the division never sees equal y values.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
          inside = !inside;
        d = std::min(d, segment_distance(p, a, b));
      }
      return inside ? -d : d;
    }
  }
  return 1e9f;
}

}  // namespace

std::span<const IconPart> icon_parts(Icon icon) {
  const auto index = static_cast<std::size_t>(icon);
  // Values outside the table give an empty span. Otherwise the span views the static table, so it
  // stays valid after the call.
  if (index >= table().size()) return {};
  return table()[index];
}

float icon_coverage(Icon icon, float x, float y, float pixel) {
  // The floor keeps the division below away from zero.
  const float soft = std::max(pixel, 1e-4f);
  float coverage = 0;
  for (const IconPart& part : icon_parts(icon)) {
    if (part.kind == Kind::Polygon && part.points.size() < 3) continue;
    // The edge fades over one pixel: with pixel 0.02, a point on the edge gets 0.5, one 0.005
    // inside gets 0.75, and one 0.01 outside gets 0.
    float c = std::clamp(0.5f - distance(part, {x, y}) / soft, 0.0f, 1.0f);
    // Taking the maximum keeps overlapping parts from adding up past 1; a cut caps what is there
    // at its own complement.
    coverage = part.cut ? std::min(coverage, 1 - c) : std::max(coverage, c);
  }
  return coverage;
}

std::string_view icon_name(Icon icon) {
  // The order must match the icons' numeric values, which is why "next" stands apart from "back".
  static constexpr std::array<std::string_view, 15> kNames = {
      "",      "settings", "share",     "home",     "back",      "lock", "star", "tick",
      "cross", "sound-on", "sound-off", "music-on", "music-off", "next", "retry"};
  const auto index = static_cast<std::size_t>(icon);
  return index < kNames.size() ? kNames[index] : "";
}

}  // namespace engine
