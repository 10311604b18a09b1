#pragma once

// Clips made at test time with the ffmpeg command-line tool, small so the tests stay fast.
// Each picture is marked by its frame index: its luma is 16 + 7 × (index mod 32), so a
// test reads which frame a picture is from its first pixel.

#include <cstdint>
#include <string>

#include "engine/media/video_backend.h"

namespace engine::testing {

struct ClipSpec {
  std::string name;  // file name in the test folder, e.g. "two_seconds.mp4"
  double seconds = 1;
  int frame_rate = 30;
  int width = 64;
  int height = 64;
  bool sound = false;       // a 440 Hz tone on audio track 0
  bool silent = false;      // with `sound`: silence instead of the tone
  bool picture = true;      // false: a sound-only file
  bool index_first = true;  // the MP4 index before the media, as clips are shipped
  std::string extra = {};   // more encoder options
};

// The path of the clip, made the first time it is asked for in this process.
std::string test_clip(const ClipSpec& spec);
// A copy of `clip` named `name` whose moov box is grown to `moov_bytes` by padding that a
// demuxer skips (support/grown_moov.h); with `large_size` its size is written in 64 bits.
std::string clip_with_moov_of(const std::string& clip, const std::string& name,
                              std::int64_t moov_bytes, bool large_size = false);
// A folder for files the tests make.
std::string test_folder();

// The frame index marked on a picture (-1 for none), from its first luma sample.
long marked_index(const VideoPicture* picture);

}  // namespace engine::testing
