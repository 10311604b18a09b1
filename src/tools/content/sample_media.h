#pragma once

// How the sample content looks and sounds: one recipe per kind of asset of the game's
// media catalogue. Every clip shows what it is (a per-level palette, a figure crossing
// the frame over the clip's length, a caption naming level, part and role, a thin bar
// filling over the clip) and plays a short melody whose pitch tells its role; the idle
// clip's motion, bar and sound are periodic, so its last frame matches its first.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/result.h"
#include "game/content/media_catalogue.h"
#include "tools/content/raster.h"

namespace content {

struct SampleOptions {
  int width = 540;  // even; the sample's default, see docs/content.md
  int height = 960;
  int fps = 30;
  int sample_rate = 44100;     // of every audio track, mono
  std::filesystem::path font;  // empty: default_font()
};

// Bumped whenever a recipe changes, so that re-runs remake what it touched.
inline constexpr int kRecipeVersion = 3;

// How a choice card of a part looks apart from its caption: the colour of its stripe and
// its emblem (each 0, 1 or 2), shuffled among the part's cards so that neither goes with
// the right one. `button` is 0 for the right card, 1 and 2 for the wrong ones.
struct CardLook {
  int stripe = 0;
  int emblem = 0;
};
CardLook card_look(int level, int part, int button);

// What an asset made with `options` depends on, as one text: equal keys, equal files.
std::string recipe_key(const game::MediaAsset& asset, const SampleOptions& options);

// Frames and samples of a clip; the frame count is the length at the frame rate.
long frame_count(const game::MediaAsset& asset, int fps);

// Draws a clip's frames: the still background is made once, each frame adds the figure and
// the bar.
class ClipPainter {
 public:
  // An error when the caption's font cannot be read.
  static engine::Result<ClipPainter> make(const game::MediaAsset& clip,
                                          const SampleOptions& options);
  ~ClipPainter();
  ClipPainter(ClipPainter&&) noexcept;
  ClipPainter& operator=(ClipPainter&&) noexcept;
  long frames() const;
  // Frame `index` (0 … frames() - 1) into `frame`, sized options.width × options.height.
  void draw(long index, YuvFrame& frame) const;

 private:
  struct Scene;
  explicit ClipPainter(std::unique_ptr<Scene> scene);
  std::unique_ptr<Scene> scene_;
};

// Makes `asset` at `file`; an error says what could not be read or written.
engine::Result<void> make_sample_asset(const game::MediaAsset& asset, const SampleOptions& options,
                                       const std::filesystem::path& file);

// The caption a clip shows: "Level 4 · Part 3 · right choice".
std::string clip_caption(const game::MediaAsset& asset);

}  // namespace content
