#pragma once

// Writes MP4 files with libavformat: H.264 video (libavcodec's encoder) and an AAC audio
// track, or audio alone (an .m4a). The video is made for fast opening and clean loops: no
// B-frames, a keyframe every second and at the first frame, the index at the front.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/result.h"
#include "tools/content/raster.h"

namespace content {

struct VideoSpec {
  int width = 0, height = 0;  // even
  int fps = 30;
  long frame_count = 0;
};

struct AudioSpec {
  int sample_rate = 44100;
  long sample_count = 0;  // mono
};

// Frame i (0 … frame_count - 1) of the video, drawn into `frame` (already sized).
using FrameSource = std::function<void(long index, YuvFrame& frame)>;
// Samples [first, first + count) of the audio, mono, from -1 to 1.
using SampleSource = std::function<void(long first, int count, float* out)>;

// Writes `path` (via a temporary file renamed at the end, so a cut-off run leaves no file
// that looks whole). `video` may have no frames for an audio-only file. An error says
// which step failed with FFmpeg's reason ("H.264 encoder: Invalid argument"); the partial
// file is gone then.
engine::Result<void> write_mp4(const std::filesystem::path& path, const VideoSpec& video,
                               const FrameSource& frames, const AudioSpec& audio,
                               const SampleSource& samples);

}  // namespace content
