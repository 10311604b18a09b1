#include "tools/content/sample_media.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/ui/icon.h"
#include "tools/content/captions.h"
#include "tools/content/media_writer.h"
#include "tools/content/png_writer.h"
#include "tools/content/raster.h"
#include "tools/content/text_renderer.h"

namespace content {

namespace {

using game::MediaAsset;
using game::MediaKind;
using game::MediaRole;

constexpr double kTau = 2 * std::numbers::pi;

engine::Result<TextRenderer> caption_font(const SampleOptions& options) {
  return TextRenderer::open(options.font.empty() ? default_font() : options.font);
}
const Rgb kWhite{245, 245, 240};
const Rgb kInk{28, 26, 34};

// Clips and buttons draw on top and bottom; accent colours only the ring on the map picture.
struct Palette {
  Rgb top, bottom, accent;
};

// Twenty hues spread round the wheel, so that neighbouring levels differ at a glance.
Palette level_palette(int level) {
  if (level == 0) return {{222, 180, 90}, {60, 40, 30}, {255, 230, 160}};
  // Steps of 137.5 degrees keep successive levels far apart on the wheel: levels 1 to 4 get hues
  // 0, 137.5, 275 and 52.5.
  double hue = std::fmod((level - 1) * 137.5, 360);
  return {from_hsv(hue, 0.45, 0.85), from_hsv(hue + 25, 0.65, 0.28), from_hsv(hue + 180, 0.5, 1)};
}

// Tints a clip's figure and a button's stripe. Roles not listed, Intro among them, share the
// default gold, which make_button relies on.
Rgb role_colour(MediaRole role) {
  switch (role) {
    case MediaRole::Right:
      return {80, 220, 110};
    case MediaRole::Wrong:
      return {235, 70, 60};
    case MediaRole::SecondWrong:
      return {245, 150, 40};
    case MediaRole::WrongLoop:
      return {170, 50, 45};
    case MediaRole::SecondWrongLoop:
      return {180, 110, 30};
    case MediaRole::Idle:
      return {120, 190, 250};
    case MediaRole::Walk:
      return kWhite;
    default:
      return {255, 215, 90};
  }
}

// Root pitch of a role's melody, in Hz.
double role_pitch(MediaRole role) {
  switch (role) {
    case MediaRole::Intro:
      return 440;
    case MediaRole::Walk:
      return 330;
    case MediaRole::Idle:
      return 392;
    case MediaRole::Right:
      return 523.25;
    case MediaRole::Wrong:
      return 220;
    case MediaRole::SecondWrong:
      return 196;
    case MediaRole::WrongLoop:
      return 246.94;
    case MediaRole::SecondWrongLoop:
      return 233.08;
    case MediaRole::TailEnd:
      return 261.63;
    default:
      return 440;
  }
}

bool sad(MediaRole role) {
  return role == MediaRole::Wrong || role == MediaRole::SecondWrong ||
         role == MediaRole::WrongLoop || role == MediaRole::SecondWrongLoop;
}

// A note of `pitch` at `t` seconds into a note `length` long: a soft attack and decay.
float note(double pitch, double t, double length) {
  // The level rises over 10 ms, so a note does not start with a click, and decays to e^-3, about
  // 5%, by its end. The two sines add up to at most 1, so the factor a caller multiplies by is the
  // peak of its sound.
  double envelope = std::min(1.0, t / 0.01) * std::exp(-3.0 * t / length);
  return static_cast<float>(
      envelope * (0.8 * std::sin(kTau * pitch * t) + 0.2 * std::sin(kTau * 2 * pitch * t)));
}

// A sound that repeats every `period` seconds, worked out once and then copied.
SampleSource periodic(double period, int rate, const std::function<float(double t)>& sound) {
  // `sound` is called only while the table is filled and is not kept. The returned function owns
  // the table through a shared pointer, so copies of it use the same samples.
  auto table =
      std::make_shared<std::vector<float>>(static_cast<std::size_t>(std::lround(period * rate)));
  for (std::size_t i = 0; i < table->size(); ++i) (*table)[i] = sound(double(i) / rate);
  return [table](long first, int count, float* out) {
    // `first` counts from the start of the track, not of the block, so blocks of any size join up;
    // it must not be negative.
    for (int i = 0; i < count; ++i)
      out[i] = (*table)[static_cast<std::size_t>(first + i) % table->size()];
  };
}

// Four notes a second, an arpeggio up (major, or minor for the wrong outcomes); whole
// seconds repeat exactly, so a clip of whole seconds loops without a click.
SampleSource clip_melody(MediaRole role, int rate) {
  static constexpr double kMajor[] = {1, 1.25, 1.5, 2};
  static constexpr double kMinor[] = {1, 1.2, 1.5, 1.2};
  const double* steps = sad(role) ? kMinor : kMajor;
  const double root = role_pitch(role);
  return periodic(1.0, rate, [steps, root](double t) {
    // At t = 0.6 n is 2, so the third note is 0.1 s old; with a root of 440 it sounds at 660 Hz.
    // The min keeps n inside the four steps.
    int n = std::min(3, static_cast<int>(t * 4));
    return 0.25f * note(root * steps[n], t - n * 0.25, 0.25);
  });
}

// The level audio: an eight-note tune of half notes on the level's own key, repeating
// every four seconds.
SampleSource level_tune(int level, int rate) {
  static constexpr double kTune[] = {1, 1.5, 1.25, 1.6667, 1.5, 1.125, 1.25, 1};
  // Each level moves the key up a semitone, and after twelve levels the keys repeat: level 12
  // sounds like level 0.
  const double root = 130.81 * std::pow(2.0, (level % 12) / 12.0);
  return periodic(4.0, rate, [root](double t) {
    // Below the tune a bass note, an octave under the root, is struck every two seconds. Both
    // periods divide the table's four seconds, so the repeat falls on note starts.
    int n = std::min(7, static_cast<int>(t * 2));
    return 0.2f * note(root * kTune[n], t - n * 0.5, 0.5) +
           0.08f * note(root / 2, std::fmod(t, 2.0), 2.0);
  });
}

// An interface sound: one falling or rising blip over its length.
SampleSource blip(const std::string& name, double length, int rate) {
  const bool falling = name == "gameover";
  const double base = name == "optionbtn" ? 880 : name == "rightclick" ? 660 : 520;
  return [falling, base, length, rate](long first, int count, float* out) {
    for (int i = 0; i < count; ++i) {
      double t = double(first + i) / rate;
      // f follows the time since the start of the sound, while the note itself restarts every half
      // second. A rising sound stops climbing at 1.25 times its base after 0.5 s; a falling one
      // reaches 0.6 times its base at the end of its length.
      double f = base * (falling ? 1 - 0.4 * t / length : 1 + 0.5 * std::min(t, 0.5));
      out[i] = 0.25f * note(f, std::fmod(t, 0.5), std::min(0.5, length));
    }
  };
}

int text_size(int height, double fraction) {
  return std::max(6, static_cast<int>(height * fraction));
}

// A mask of `size` pixels square: the coverage of a shape given in a 1 x 1 box.
Mask shape_mask(int size, const std::function<float(float x, float y, float pixel)>& coverage) {
  Mask mask{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size)};
  const float pixel = 1.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float c = coverage((static_cast<float>(x) + 0.5f) * pixel,
                         (static_cast<float>(y) + 0.5f) * pixel, pixel);
      mask.alpha[static_cast<std::size_t>(y) * size + x] =
          static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255));
    }
  }
  return mask;
}

// The game's own icon (the same shape its screens draw), `size` pixels square.
Mask icon_mask(engine::Icon icon, int size) {
  return shape_mask(size, [icon](float x, float y, float pixel) {
    return engine::icon_coverage(icon, x, y, pixel);
  });
}

// A badge over a clip: a disc with a white icon, centred at (cx, cy).
void draw_badge(YuvFrame& frame, double cx, double cy, double radius, Rgb colour,
                engine::Icon icon) {
  frame.fill_disc(cx, cy + radius * 0.08, radius, mix(colour, kInk, 0.6));  // its shadow
  frame.fill_disc(cx, cy, radius, colour);
  const int side = static_cast<int>(radius * 1.3);
  frame.blend_mask(icon_mask(icon, side), static_cast<int>(cx) - side / 2,
                   static_cast<int>(cy) - side / 2, kWhite);
}

// Three stars in a row, the middle one larger and higher, centred at (cx, cy).
void draw_stars(YuvFrame& frame, double cx, double cy, double size, Rgb colour) {
  for (int i = -1; i <= 1; ++i) {
    const int side = static_cast<int>(i == 0 ? size * 1.25 : size);
    const Mask star = icon_mask(engine::Icon::Star, side);
    const double x = cx + i * size * 1.15, y = cy - (i == 0 ? size * 0.18 : 0);
    frame.blend_mask(star, static_cast<int>(x) - side / 2 + side / 24,
                     static_cast<int>(y) - side / 2 + side / 24, kInk);
    frame.blend_mask(star, static_cast<int>(x) - side / 2, static_cast<int>(y) - side / 2, colour);
  }
}

bool ending(const MediaAsset& asset) {
  return (asset.role == MediaRole::Right && asset.part == 3) || asset.role == MediaRole::TailEnd;
}

// What a clip says of itself over its picture: a tick after a right choice, a cross after
// a wrong one, and the endings (a level's last right clip, the game's tail end) a banner
// with the stars.
void draw_outcome(YuvFrame& frame, const MediaAsset& asset, TextRenderer& text) {
  const int w = frame.width, h = frame.height;
  const Rgb gold{250, 200, 90};
  if (ending(asset)) {
    const bool last = asset.role == MediaRole::TailEnd;
    const int size = text_size(h, 1.0 / 16);
    auto banner =
        text.render(last ? "The end" : "Level " + std::to_string(asset.level) + " complete", size);
    const int top = static_cast<int>(h * 0.22);
    frame.blend_mask(banner, (w - banner.width) / 2 + size / 14, top + size / 14, kInk);
    frame.blend_mask(banner, (w - banner.width) / 2, top, gold);
    draw_stars(frame, w / 2.0, h * 0.40, w * 0.16, gold);
    return;
  }
  if (asset.role == MediaRole::Right) {
    draw_badge(frame, w / 2.0, h * 0.36, w * 0.1, {70, 180, 160}, engine::Icon::Tick);
  } else if (asset.role == MediaRole::Wrong || asset.role == MediaRole::SecondWrong) {
    draw_badge(frame, w / 2.0, h * 0.36, w * 0.1, {230, 95, 85}, engine::Icon::Cross);
  }
}

// The still part of a clip's frames: background, caption, clip name and the bar's track.
YuvFrame clip_background(const MediaAsset& asset, const SampleOptions& options,
                         TextRenderer& text) {
  const auto palette = level_palette(asset.level);
  YuvFrame frame(options.width, options.height);
  frame.vertical_gradient(palette.top, palette.bottom);
  const int w = options.width, h = options.height;
  // A horizon the figure walks on.
  frame.fill_rect(0, static_cast<int>(h * 0.66), w, std::max(1, h / 300),
                  mix(palette.bottom, kWhite, 0.4));
  int size = text_size(h, 1.0 / 34);
  auto caption = clip_caption(asset);
  for (int shrink = 0; shrink < 8 && text.width_of(caption, size) > w * 0.92; ++shrink)
    size = size * 7 / 8;
  auto mask = text.render(caption, size);
  // Below the screen's top row of controls (home, the part rings, settings), which reach
  // down to about a tenth of the height, and far above the choice cards.
  const int top = static_cast<int>(h * 0.115);
  frame.blend_mask(mask, (w - mask.width) / 2 + std::max(1, size / 16),
                   top + std::max(1, size / 16), kInk);
  frame.blend_mask(mask, (w - mask.width) / 2, top, kWhite);
  auto name = text.render(asset.name, std::max(5, size * 2 / 3));
  frame.blend_mask(name, (w - name.width) / 2, top + mask.height + size / 3,
                   mix(kWhite, palette.top, 0.4));
  draw_outcome(frame, asset, text);
  return frame;
}

struct Bar {
  int x, y, width, height;
};

// At 540 by 960 the bar starts at (45, 900) and is 450 wide and 4 high, leaving equal margins left
// and right.
Bar bar_of(const SampleOptions& options) {
  int h = std::max(2, options.height / 240);
  return {options.width / 12, options.height - options.height / 16,
          options.width - options.width / 6, h};
}

}  // namespace

// What stays the same for all frames of a clip. draw only reads it, so frames can be asked for in
// any order.
struct ClipPainter::Scene {
  YuvFrame background;
  long frames = 0;
  bool periodic = false;
  Rgb colour, shade;
  Bar bar;
  double w = 0, h = 0, radius = 0, ground = 0, steps = 1;
};

engine::Result<ClipPainter> ClipPainter::make(const MediaAsset& asset,
                                              const SampleOptions& options) {
  TextRenderer text = TRY(caption_font(options));
  auto scene = std::make_unique<Scene>();
  auto& s = *scene;
  s.background = clip_background(asset, options, text);
  s.frames = frame_count(asset, options.fps);
  s.periodic = asset.role == MediaRole::Idle;
  s.colour = role_colour(asset.role);
  s.shade = mix(s.colour, kInk, 0.5);
  s.bar = bar_of(options);
  s.w = options.width;
  s.h = options.height;
  s.radius = std::max(2.0, s.w / 18);
  s.ground = s.h * 0.66;
  // Whole steps over the clip, so the idle clip's bobbing closes on itself too.
  s.steps = std::max(1.0, std::round(asset.length * 2));
  return ClipPainter(std::move(scene));
}

ClipPainter::ClipPainter(std::unique_ptr<Scene> scene) : scene_(std::move(scene)) {}
ClipPainter::~ClipPainter() = default;
ClipPainter::ClipPainter(ClipPainter&&) noexcept = default;
ClipPainter& ClipPainter::operator=(ClipPainter&&) noexcept = default;

long ClipPainter::frames() const {
  return scene_->frames;
}

void ClipPainter::draw(long index, YuvFrame& frame) const {
  const auto& s = *scene_;
  // Restoring the whole background wipes the figure of the previous frame. Only the planes are
  // copied, so the caller's frame must already have the right width and height, which the fill
  // methods use for their bounds.
  frame.y = s.background.y;
  frame.u = s.background.u;
  frame.v = s.background.v;
  // p runs 0 … 1 over the clip: at the last frame the figure has crossed the frame and the
  // bar is full; the idle clip instead comes back to where it started.
  const double p = s.frames > 1 ? double(index) / double(s.frames - 1) : 0;
  double x, fill;
  if (s.periodic) {
    // The figure swings from the middle to the right, back through the middle to the left and home
    // again; the bar fills up to p = 0.5 and empties after it.
    x = s.w / 2 + s.w * 0.32 * std::sin(kTau * p);
    fill = 1 - std::fabs(2 * p - 1);
  } else {
    // Starts and ends one radius outside the frame: at width 540 the radius is 30 and x runs from
    // -30 to 570.
    x = -s.radius + (s.w + 2 * s.radius) * p;
    fill = p;
  }
  const double r = s.radius;
  // |sin| gives one hop per step and is zero at p = 0 and p = 1 because steps is a whole number. A
  // clip of 3.3 s has round(6.6) = 7 hops, each 0.6 r high.
  const double bob = std::fabs(std::sin(kTau * s.steps * p / 2)) * r * 0.6;
  const double body_y = s.ground - r * 1.1 - bob;
  frame.fill_disc(x, s.ground, r * 0.9, s.shade);                    // shadow under the figure
  frame.fill_disc(x, body_y, r, s.colour);                           // body
  frame.fill_disc(x, body_y - r * 1.45, r * 0.6, s.colour);          // head
  frame.fill_disc(x + r * 0.25, body_y - r * 1.55, r * 0.14, kInk);  // eye, towards the way it goes
  // The dark track goes first and the light part over it; at fill 0 the second rectangle has no
  // width and draws nothing.
  frame.fill_rect(s.bar.x, s.bar.y, s.bar.width, s.bar.height, mix(kInk, kWhite, 0.25));
  frame.fill_rect(s.bar.x, s.bar.y, static_cast<int>(std::lround(s.bar.width * fill)), s.bar.height,
                  kWhite);
}

namespace {

engine::Result<void> make_clip(const MediaAsset& asset, const SampleOptions& options,
                               const std::filesystem::path& file) {
  const ClipPainter painter = TRY(ClipPainter::make(asset, options));
  const long frames = painter.frames();
  VideoSpec video{options.width, options.height, options.fps, frames};
  const int rate = options.sample_rate;
  AudioSpec audio{rate, std::lround(static_cast<double>(frames) / options.fps * rate)};
  return write_mp4(
      file, video, [&](long index, YuvFrame& frame) { painter.draw(index, frame); }, audio,
      clip_melody(asset.role, rate));
}

engine::Result<void> make_audio(const MediaAsset& asset, const SampleOptions& options,
                                const std::filesystem::path& file) {
  const int rate = options.sample_rate;
  AudioSpec audio{rate, std::lround(asset.length * rate)};
  SampleSource samples = asset.role == MediaRole::LevelAudio ? level_tune(asset.level, rate)
                                                             : blip(asset.name, asset.length, rate);
  return write_mp4(file, VideoSpec{}, nullptr, audio, samples);
}

// Which of three things each button of a part gets: a fixed shuffle of the three per level
// and part, so that no colour or emblem goes with the right button.
int shuffled(int level, int part, int button, int salt) {
  static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                        {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  const int order = (level * 7 + part * 5 + salt * 3) % 6;
  return kOrders[order][std::clamp(button, 0, 2)];
}

// An emblem of a card, in a 1 x 1 box: a moon, a diamond or a drop of water.
float emblem_coverage(int kind, float x, float y, float pixel) {
  const auto edge = [pixel](float d) { return std::clamp(0.5f - d / pixel, 0.0f, 1.0f); };
  const float dx = x - 0.5f, dy = y - 0.5f;
  switch (kind) {
    case 0: {  // a crescent moon: a disc less a disc beside it
      const float outer = edge(std::sqrt(dx * dx + dy * dy) - 0.42f);
      const float bite =
          edge(std::sqrt((dx - 0.2f) * (dx - 0.2f) + (dy + 0.12f) * (dy + 0.12f)) - 0.34f);
      return std::min(outer, 1 - bite);
    }
    case 1:  // a diamond
      return edge((std::abs(dx) * 0.8f + std::abs(dy) - 0.42f) * 0.78f);
    default: {  // a drop: a disc with a point on top
      const float disc = edge(std::sqrt(dx * dx + (dy - 0.12f) * (dy - 0.12f)) - 0.3f);
      const float point = dy < 0.12f && dy > -0.45f ? edge(std::abs(dx) - (dy + 0.45f) * 0.5f) : 0;
      return std::max(disc, point);
    }
  }
}

// A choice button: every card of a part is of one design, a rounded card in the level's
// colours with an emblem, a stripe and the choice written on it; the emblem and the
// stripe's colour are shuffled among the part's cards, so only the caption tells them
// apart.
engine::Result<void> make_button(const MediaAsset& asset, const SampleOptions& options,
                                 const std::filesystem::path& file) {
  TextRenderer text = TRY(caption_font(options));
  const int size = std::max(
      16, static_cast<int>(std::lround(game::kButtonPictureSize * options.width / 1080.0)));
  const auto palette = level_palette(asset.level);
  RgbaImage image(size, size);  // transparent
  const double margin = size * 0.04;
  image.fill_rounded_rect(margin, margin * 1.6, size - 2 * margin, size - 2 * margin, size * 0.16,
                          kInk, 0.35);
  image.fill_rounded_rect(margin, margin, size - 2 * margin, size - 2 * margin, size * 0.16,
                          mix(palette.top, kWhite, 0.55));
  int button = asset.role == MediaRole::RightPicture   ? 0
               : asset.role == MediaRole::WrongPicture ? 1
                                                       : 2;
  const Rgb stripes[3] = {{120, 190, 250}, {250, 170, 90}, {170, 120, 230}};
  const CardLook look = card_look(asset.level, asset.part, button);
  const Rgb stripe = stripes[look.stripe];
  image.fill_rounded_rect(margin * 2.5, margin * 2.5, size - 5 * margin, size * 0.1, size * 0.05,
                          stripe, 0.75);
  const int emblem_size = size * 30 / 100;
  const int kind = look.emblem;
  image.blend_mask(
      shape_mask(emblem_size, [kind](float x, float y,
                                     float pixel) { return emblem_coverage(kind, x, y, pixel); }),
      (size - emblem_size) / 2, static_cast<int>(size * 0.17), mix(stripe, kInk, 0.35));
  auto caption = button_caption(asset.level, asset.part, button);
  int px = std::max(6, size / 9);
  auto lines = text.wrap(caption, px, static_cast<int>(size * 0.8));
  while (lines.size() > 2 && px > 6) lines = text.wrap(caption, --px, static_cast<int>(size * 0.8));
  int line_height = px * 5 / 4;
  int top = static_cast<int>(size * 0.5) +
            (static_cast<int>(size * 0.42) - static_cast<int>(lines.size()) * line_height) / 2;
  for (const auto& line : lines) {
    auto mask = text.render(line, px);
    image.blend_mask(mask, (size - mask.width) / 2, top, kInk);
    top += line_height;
  }
  return write_png(file, image);
}

// A level's picture on the map: the level's colours, its number and a ring of stones.
engine::Result<void> make_map_picture(const MediaAsset& asset, const SampleOptions& options,
                                      const std::filesystem::path& file) {
  TextRenderer text = TRY(caption_font(options));
  const auto palette = level_palette(asset.level);
  const int w = options.width, h = options.height;
  RgbaImage image(w, h);
  image.vertical_gradient(palette.top, palette.bottom);
  for (int i = 0; i < 12; ++i) {
    double angle = kTau * i / 12;
    image.fill_disc(w / 2.0 + w * 0.3 * std::cos(angle), h * 0.45 + w * 0.3 * std::sin(angle),
                    w * 0.025, mix(palette.accent, kWhite, 0.3));
  }
  auto number = text.render(std::to_string(asset.level), text_size(h, 0.12));
  image.blend_mask(number, (w - number.width) / 2, static_cast<int>(h * 0.45) - number.height / 2,
                   kWhite);
  auto title = text.render("Level " + std::to_string(asset.level), text_size(h, 1.0 / 24));
  image.blend_mask(title, (w - title.width) / 2, static_cast<int>(h * 0.12), kWhite);
  return write_png(file, image);
}

}  // namespace

CardLook card_look(int level, int part, int button) {
  return {shuffled(level, part, button, 0), shuffled(level, part, button, 1)};
}

// Level 0 shows the game's name instead of a number, and a part of 0 is left out.
std::string clip_caption(const MediaAsset& asset) {
  const std::string dot = " \u00b7 ";
  std::string caption = asset.level == 0 ? "Glimmerfen" : "Level " + std::to_string(asset.level);
  if (asset.part > 0) caption += dot + "Part " + std::to_string(asset.part);
  return caption + dot + std::string(game::role_caption(asset.role));
}

long frame_count(const MediaAsset& asset, int fps) {
  // At least one frame, so even a clip shorter than half a frame has a picture.
  return std::max(1L, std::lround(asset.length * fps));
}

// Each kind lists only what its recipe uses, so a new font or size leaves the sounds' keys alone
// and a new frame rate touches only clips. An option that starts to affect a recipe must be added
// here, or its old files would still count as current.
std::string recipe_key(const MediaAsset& asset, const SampleOptions& options) {
  std::string key = "v" + std::to_string(kRecipeVersion) + " " +
                    std::string(game::kind_name(asset.kind)) + " " + asset.name;
  if (asset.kind != MediaKind::Audio)
    key += " " + std::to_string(options.width) + "x" + std::to_string(options.height);
  if (asset.kind == MediaKind::Video) key += " " + std::to_string(options.fps) + "fps";
  if (asset.kind != MediaKind::Picture) key += " " + std::to_string(options.sample_rate) + "Hz";
  if (asset.kind != MediaKind::Picture) {
    char length[32];
    std::snprintf(length, sizeof length, " %.3fs", asset.length);
    key += length;
  }
  if (asset.kind != MediaKind::Audio)
    key += " font=" + (options.font.empty() ? default_font() : options.font).string();
  return key;
}

engine::Result<void> make_sample_asset(const MediaAsset& asset, const SampleOptions& options,
                                       const std::filesystem::path& file) {
  switch (asset.kind) {
    case MediaKind::Video:
      return make_clip(asset, options, file);
    case MediaKind::Audio:
      return make_audio(asset, options, file);
    case MediaKind::Picture:
      if (asset.role == MediaRole::MapPicture) return make_map_picture(asset, options, file);
      return make_button(asset, options, file);
  }
  return engine::Error{"no recipe for " + asset.name};
}

}  // namespace content
