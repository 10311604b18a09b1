#pragma once

// The simulator's content taken from a content folder's real files: each clip's frame
// rate and frames, each sound's length and each picture's size as probed with FFmpeg,
// under the game's names. An asset that is missing or does not decode is left out, as the
// game would find it missing.

#include <filesystem>
#include <string>
#include <vector>

#include "sim/content.h"

namespace content_commands {

struct ProbedContent {
  sim::Content content;
  std::vector<std::string> left_out;  // "NAME: why"
};

ProbedContent probe_content_folder(const std::filesystem::path& dir);

// Level 1's clips below a shipped media folder (`videos/level1/partP/…`), probed likewise;
// the rest of `base` is kept.
sim::Content with_shipped_files(sim::Content base, const std::filesystem::path& media_dir);

}  // namespace content_commands
