#pragma once

// Headless video backend: exact, deterministic frame timing and no pictures.
//
// Implements: VideoBackend for clips and file locations, looping, the loop-point end flag.
// Does not implement: decoding (picture() is always null), sound of the clip's tracks.
//
// Timing, with t the seconds since play (or since the last loop start):
//   - the first frame is out kFirstFrameDelay (0.05 s) after play: frame() is -1 while
//     t < 0.05 and 0 at the first advance that reaches t >= 0.05;
//   - then frame() = floor((t - 0.05) × frame_rate), capped at frame_count - 1;
//   - the end is reached at the advance where t - 0.05 >= length; reached_end() is true for
//     that advance only (at most one end per advance, however long). Looping: time
//     restarts at the loop start (the time past the end carries over) and frame() is back
//     at 0 at once, with no first-frame delay. Not looping: frame() stays on the last frame
//     and later advances change nothing.
//   - restart() goes back to t = 0, first-frame delay included.
// Times within kTimeEpsilon of a boundary count as reached, so 1/60 s steps meet it on the
// expected frame. A clip with no frames or no frame rate never produces a frame.
//
// File locations are resolved by the lookup function given to the factory; a location it
// does not know (or any location, without a lookup) gives a stream that reports an error
// and never produces a frame.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/media/assets.h"
#include "engine/media/video_backend.h"

namespace engine::common {

inline constexpr double kFirstFrameDelay = 0.05;

// Finds the timing of the clip stored at a file location, or nothing when there is none.
using VideoClipLookup = std::function<std::optional<VideoClip>(std::string_view url)>;

std::unique_ptr<VideoBackend> make_timed_video_backend(VideoClipLookup lookup = {});

}  // namespace engine::common
