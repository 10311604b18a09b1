// The game's verdict for the content tools: each file is judged by the decode path the
// game plays it with, so what fails here is exactly what the game cannot play.

#include "backends/desktop/video/media_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "backends/video/test_clips.h"

namespace engine::testing {
namespace {

// `make` is a plain function pointer, so a clip is made only when its case runs, not when the
// cases are registered.
struct ClipVerdict {
  const char* name;
  std::string (*make)();
  const char* error;  // empty: the game plays it
};

// A clip the game plays decodes pictures; one it cannot is refused with `error` in its line.
void expect_verdict(const std::string& clip, const std::string& error) {
  // The result tests true when the file passed and then holds the figures checked below; otherwise
  // it holds an error with a message.
  const auto checked = desktop::check_clip(clip);
  if (error.empty()) {
    // The fatal checks here and in the other branch leave this helper at once, so a result of the
    // wrong kind is never read from. They do not end the calling test, which is why both callers
    // make this their last step.
    ASSERT_TRUE(checked) << checked.error().message;
    EXPECT_GT(checked->pictures_decoded, 0);
    EXPECT_GT(checked->frame_rate, 0);
    EXPECT_GT(checked->width, 0);
  } else {
    ASSERT_FALSE(checked);
    // A search, not a comparison: a case may give just the part of the message it cares about,
    // such as "no video stream".
    EXPECT_NE(checked.error().message.find(error), std::string::npos) << checked.error().message;
  }
}

class CheckClip : public ::testing::TestWithParam<ClipVerdict> {};

// The clip is made inside the test body, so a failure to make it is reported against this very
// case.
TEST_P(CheckClip, GivesTheGamesVerdict) {
  expect_verdict(GetParam().make(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CheckClip,
    ::testing::Values(
        ClipVerdict{"h264_with_sound",
                    [] { return test_clip({.name = "tone.mp4", .seconds = 1, .sound = true}); },
                    ""},
        ClipVerdict{"mpeg4_part2",
                    [] {
                      // `extra` comes after the default "-c:v libx264" on the command line, and
                      // ffmpeg takes the last codec given for a stream, so this clip is MPEG-4
                      // Part 2.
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
                      // 0.2 seconds at 5 frames a second is a single picture, and 16 rows keep it
                      // small; only the width, 4112 against 4096, is past the limit.
                      return test_clip({.name = "wide.mp4",
                                        .seconds = 0.2,
                                        .frame_rate = 5,
                                        .width = 4112,
                                        .height = 16});
                    },
                    "a picture of 4112x16 is larger than the limit of 4096x4096"},
        ClipVerdict{"missing", [] { return test_folder() + "/no-such.mp4"; }, "file not found"},
        ClipVerdict{"empty",
                    [] {
                      const std::string path = test_folder() + "/empty.mp4";
                      // The unnamed stream creates the file with nothing in it and closes it at
                      // the end of this statement, before the path is handed on.
                      std::ofstream(path, std::ios::binary);
                      return path;
                    },
                    "cannot read the file"}),
    [](const auto& test) { return std::string(test.param.name); });

// The moov is read whole before the first picture: 64 MB of it is refused unread, a
// megabyte (padding the demuxer skips) plays.
struct GrownMoov {
  const char* name;  // also the grown copy's file name, with ".mp4"
  ClipSpec clip;
  // In units of 2^20 bytes: the test shifts it left by 20, so 64 becomes 67108864 bytes.
  std::int64_t moov_mb;
  bool large_size;    // the box's size written in 64 bits
  const char* error;  // empty: the game plays it
};

class CheckClipWithGrownMoov : public ::testing::TestWithParam<GrownMoov> {};

TEST_P(CheckClipWithGrownMoov, GivesTheGamesVerdict) {
  const GrownMoov& grown = GetParam();
  // The grown copy is named after the case and not after its source clip, so cases can share one
  // source without overwriting it.
  expect_verdict(clip_with_moov_of(test_clip(grown.clip), std::string(grown.name) + ".mp4",
                                   grown.moov_mb << 20, grown.large_size),
                 grown.error);
}

// Same name and settings as the "h264_with_sound" clip. test_clip finds clips by name alone, so
// the two must stay alike or the one made first would serve both.
const ClipSpec kIndexFirst{.name = "tone.mp4", .seconds = 1, .sound = true};
const ClipSpec kIndexLast{.name = "index_last.mp4", .seconds = 0.5, .index_first = false};
// The whole message, shared by both 64 MB cases: how the box's size is written must not change the
// verdict.
constexpr const char* kPastTheLimit =
    "a header box 'moov' of 64.0 MB is larger than the limit of 16.0 MB";

// The 1 MB case also writes its size in 64 bits, which shows that the long form alone is no reason
// for refusal.
INSTANTIATE_TEST_SUITE_P(Files, CheckClipWithGrownMoov,
                         ::testing::Values(GrownMoov{"moov_of_64_mb", kIndexFirst, 64, false,
                                                     kPastTheLimit},
                                           GrownMoov{"moov_of_64_mb_in_a_64_bit_size", kIndexLast,
                                                     64, true, kPastTheLimit},
                                           GrownMoov{"moov_of_1_mb", kIndexLast, 1, true, ""}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(CheckSound, DecodesTheWholeSoundAsTheGameDoes) {
  const auto checked = desktop::check_sound(
      test_clip({.name = "tone.m4a", .seconds = 1, .sound = true, .picture = false}));
  ASSERT_TRUE(checked) << checked.error().message;
  // AAC codes sound in frames of 1024 samples, about 21 ms at 48000 Hz, so the decoded length need
  // not be exactly one second; 0.05 allows a little over two frames.
  EXPECT_NEAR(checked->seconds, 1.0, 0.05);
  const auto missing = desktop::check_sound(test_folder() + "/no-such.m4a");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "file not found");
}

TEST(CheckSound, ASoundWhoseHeaderIsPastTheLimitIsRefusedUnread) {
  // The name differs from the "tone.m4a" of the test above because a repeated name would return
  // that file, whose index comes first.
  const std::string sound = clip_with_moov_of(test_clip({.name = "tone_index_last.m4a",
                                                         .seconds = 1,
                                                         .sound = true,
                                                         .picture = false,
                                                         .index_first = false}),
                                              "tone_moov_20mb.m4a", std::int64_t{20} << 20);
  const auto checked = desktop::check_sound(sound);
  ASSERT_FALSE(checked);
  // The full text is compared, so a sound must be refused in the same words as a clip: 20 << 20
  // bytes reads as "20.0 MB".
  EXPECT_EQ(checked.error().message,
            "a header box 'moov' of 20.0 MB is larger than the limit of 16.0 MB");
}

}  // namespace
}  // namespace engine::testing
