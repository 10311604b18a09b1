// The media limits: a picture past the build's size or memory limit is refused with a line
// that says its size and the limit; a PNG is judged from its header alone.

#include "backends/desktop/media_limits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "backends/video/test_clips.h"

namespace engine::testing {
namespace {

using desktop::MediaLimits;

// The first 24 bytes of a PNG of width x height: its signature and IHDR's size fields.
std::string png_head(const std::string& name, std::uint32_t width, std::uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
  bytes += std::string("\x08\x06\0\0\0", 5);
  const std::string path = test_folder() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

struct LimitCase {
  const char* name;
  int width;
  int height;
  const char* refusal;  // empty: taken
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, APictureIsTakenOrRefusedWithItsSizeAndTheLimit) {
  const auto& c = GetParam();
  // 4096x4096 and 64 MB by default; a build may set others.
  const MediaLimits limits{.max_width = 4096, .max_height = 4096, .max_picture_bytes = 64 << 20};
  const auto refused = limits.refuse(c.width, c.height);
  const auto from_png =
      limits.refuse_png(png_head(std::string(c.name) + ".png", c.width, c.height));
  if (std::string(c.refusal).empty()) {
    EXPECT_FALSE(refused) << *refused;
    EXPECT_FALSE(from_png) << *from_png;
  } else {
    ASSERT_TRUE(refused && from_png);
    EXPECT_EQ(*refused, c.refusal);
    EXPECT_EQ(*from_png, c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Limits,
    ::testing::Values(LimitCase{"phone", 1080, 1920, ""}, LimitCase{"at_the_limit", 4096, 4096, ""},
                      LimitCase{"too_wide", 8000, 8000,
                                "a picture of 8000x8000 is larger than the limit of 4096x4096"},
                      LimitCase{"too_tall", 16, 4097,
                                "a picture of 16x4097 is larger than the limit of 4096x4096"},
                      LimitCase{"huge", 2000000000, 7,
                                "a picture of 2000000000x7 is larger than the limit of 4096x4096"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Limits, TheMemoryLimitHoldsBelowTheSizeLimit) {
  const MediaLimits limits{.max_width = 8192, .max_height = 8192, .max_picture_bytes = 64 << 20};
  const auto refused = limits.refuse(8192, 4096);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "a picture of 8192x4096 needs 128 MB, more than the limit of 64 MB");
}

TEST(Limits, AFileThatIsNotAPngIsLeftToItsDecoder) {
  const std::string path = test_folder() + "/not_a_png.png";
  std::ofstream(path, std::ios::binary) << std::string(64, 'x');
  EXPECT_FALSE(MediaLimits{}.refuse_png(path));
  EXPECT_FALSE(MediaLimits{}.refuse_png(path + ".missing"));
}

}  // namespace
}  // namespace engine::testing
