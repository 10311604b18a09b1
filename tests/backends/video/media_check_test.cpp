// The game's verdict for the content tools: each file is judged by the decode path the
// game plays it with, so what fails here is exactly what the game cannot play.

#include "backends/desktop/video/media_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "backends/video/test_clips.h"

namespace engine::testing {
namespace {

struct ClipVerdict {
  const char* name;
  std::string (*make)();
  const char* error;  // empty: the game plays it
};

class CheckClip : public ::testing::TestWithParam<ClipVerdict> {};

TEST_P(CheckClip, GivesTheGamesVerdict) {
  const auto checked = desktop::check_clip(GetParam().make());
  if (std::string(GetParam().error).empty()) {
    ASSERT_TRUE(checked) << checked.error().message;
    EXPECT_GT(checked->pictures_decoded, 0);
    EXPECT_GT(checked->frame_rate, 0);
    EXPECT_GT(checked->width, 0);
  } else {
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().message.find(GetParam().error), std::string::npos)
        << checked.error().message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckClip,
    ::testing::Values(
        ClipVerdict{"h264_with_sound",
                    [] { return test_clip({.name = "tone.mp4", .seconds = 1, .sound = true}); },
                    ""},
        ClipVerdict{"mpeg4_part2",
                    [] {
                      return test_clip(
                          {.name = "part2.mp4", .seconds = 1, .extra = "-c:v mpeg4 -q:v 2"});
                    },
                    ""},
        ClipVerdict{
            "sound_only",
            [] { return test_clip({.name = "sound_only.m4a", .sound = true, .picture = false}); },
            "no video stream"},
        ClipVerdict{"wider_than_the_limit",
                    [] {
                      return test_clip({.name = "wide.mp4",
                                        .seconds = 0.2,
                                        .frame_rate = 5,
                                        .width = 4112,
                                        .height = 16});
                    },
                    "a picture of 4112x16 is larger than the limit of 4096x4096"},
        // The moov is read whole before the first picture: 64 MB of it is refused unread,
        // a megabyte (padding the demuxer skips) plays.
        ClipVerdict{"moov_of_64_mb",
                    [] {
                      return clip_with_moov_of(
                          test_clip({.name = "tone.mp4", .seconds = 1, .sound = true}),
                          "moov_64mb.mp4", std::int64_t{64} << 20);
                    },
                    "a header box 'moov' of 64.0 MB is larger than the limit of 16.0 MB"},
        ClipVerdict{"moov_of_64_mb_in_a_64_bit_size",
                    [] {
                      return clip_with_moov_of(
                          test_clip(
                              {.name = "index_last.mp4", .seconds = 0.5, .index_first = false}),
                          "moov_64mb_large.mp4", std::int64_t{64} << 20, true);
                    },
                    "a header box 'moov' of 64.0 MB is larger than the limit of 16.0 MB"},
        ClipVerdict{"moov_of_1_mb",
                    [] {
                      return clip_with_moov_of(
                          test_clip(
                              {.name = "index_last.mp4", .seconds = 0.5, .index_first = false}),
                          "moov_1mb.mp4", std::int64_t{1} << 20, true);
                    },
                    ""},
        ClipVerdict{"missing", [] { return test_folder() + "/no-such.mp4"; }, "file not found"},
        ClipVerdict{"empty",
                    [] {
                      const std::string path = test_folder() + "/empty.mp4";
                      std::ofstream(path, std::ios::binary);
                      return path;
                    },
                    "cannot read the file"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CheckSound, DecodesTheWholeSoundAsTheGameDoes) {
  const auto checked = desktop::check_sound(
      test_clip({.name = "tone.m4a", .seconds = 1, .sound = true, .picture = false}));
  ASSERT_TRUE(checked) << checked.error().message;
  EXPECT_NEAR(checked->seconds, 1.0, 0.05);
  const auto missing = desktop::check_sound(test_folder() + "/no-such.m4a");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "file not found");
}

TEST(CheckSound, ASoundWhoseHeaderIsPastTheLimitIsRefusedUnread) {
  const std::string sound = clip_with_moov_of(test_clip({.name = "tone_index_last.m4a",
                                                         .seconds = 1,
                                                         .sound = true,
                                                         .picture = false,
                                                         .index_first = false}),
                                              "tone_moov_20mb.m4a", std::int64_t{20} << 20);
  const auto checked = desktop::check_sound(sound);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().message,
            "a header box 'moov' of 20.0 MB is larger than the limit of 16.0 MB");
}

}  // namespace
}  // namespace engine::testing
