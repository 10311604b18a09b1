#pragma once

// Rewrites an author's media into the game's profile, in process with libavcodec: each clip
// as an MP4 of H.264 without B-frames, a keyframe a second and at the first picture, with
// an AAC track, at the content's size and frame rate (media_writer.h); each sound that is
// not AAC as an .m4a. Clips are read with the window's own clip decoder and sounds with its
// sound decoder, so whatever the game could play is what is written.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/result.h"

namespace content {

struct ConformOptions {
  // The clips' size and frame rate; 0: those most of OUT's clips have (else IN's).
  int width = 0, height = 0;
  int fps = 0;
  int jobs = 0;  // files at once; 0: one per core
};

struct ConformSummary {
  int conformed = 0;                  // rewritten into the profile
  int copied = 0;                     // already in it (pictures, AAC sounds): copied as they are
  std::vector<std::string> failures;  // "level4/Level4Part3_r0.webm: reason"
  int width = 0, height = 0, fps = 0;
};

// One clip into the profile at `width` x `height` (both even) and `fps`.
engine::Result<void> conform_clip(const std::filesystem::path& in, const std::filesystem::path& out,
                                  int width, int height, int fps);

// Every asset IN holds (a content folder's layout, any file the content table takes) into
// OUT at its content path: OUT/level4/Level4Part3_r0.mp4 replaces the sample's, and OUT's
// other files for that asset (another extension) are removed. `progress(done, total)`.
engine::Result<ConformSummary> conform_content(const std::filesystem::path& in,
                                               const std::filesystem::path& out,
                                               const ConformOptions& options,
                                               const std::function<void(int, int)>& progress);

}  // namespace content
