#pragma once

// Test helper: every picture of a clip, decoded with FFmpeg, as its luma plane.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace content::testing {

std::vector<std::vector<std::uint8_t>> decode_luma(const std::filesystem::path& file);

// Copies `from` to `to` without its first video packet (a keyframe), so the copy starts
// on a picture that needs an earlier one.
void copy_without_first_keyframe(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

}  // namespace content::testing
