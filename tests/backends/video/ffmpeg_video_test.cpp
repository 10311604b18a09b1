// The FFmpeg video backend on clips made at test time: timing by presentation time, the
// picture that goes with each index, loops, the held last frame, prerolling and errors.
// Step-by-step mode makes every run show the same frames; the real-time tests wait only
// for a stream's preroll, never on the clock.

#include "backends/desktop/video/ffmpeg_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "backends/video/test_clips.h"

namespace engine::testing {
namespace {

using desktop::FfmpegVideoBackend;
using desktop::FfmpegVideoOptions;

constexpr double kStep = 1.0 / 60;

ClipSpec one_second() {
  return {.name = "one_second.mp4", .seconds = 1};
}

FfmpegVideoOptions step_by_step() {
  FfmpegVideoOptions options;
  options.wait_for_pictures = true;
  return options;
}

// The same, with the backend's log lines kept in `lines`.
FfmpegVideoOptions step_by_step_logging_into(std::vector<std::string>& lines) {
  FfmpegVideoOptions options = step_by_step();
  options.log = [&lines](std::string_view line) { lines.emplace_back(line); };
  return options;
}

TEST(FfmpegVideo, FrameIndexFollowsPresentationTimeAndEveryPictureIsItsOwnFrame) {
  FfmpegVideoBackend backend(step_by_step());
  auto stream = backend.open_url(test_clip(one_second()));
  EXPECT_EQ(stream->frame(), -1);
  EXPECT_DOUBLE_EQ(stream->length(), 1.0);
  EXPECT_DOUBLE_EQ(stream->frame_rate(), 30.0);

  stream->advance(0);  // frame 0 at the first advance
  EXPECT_EQ(stream->frame(), 0);
  EXPECT_EQ(marked_index(stream->picture()), 0);
  for (int step = 1; step < 60; ++step) {
    stream->advance(kStep);
    const long due = static_cast<long>(std::floor(step * kStep * 30 + 1e-9));
    ASSERT_EQ(stream->frame(), due) << "step " << step;
    ASSERT_EQ(marked_index(stream->picture()), due) << "step " << step;
    ASSERT_FALSE(stream->reached_end());
  }
  stream->advance(kStep);
  EXPECT_TRUE(stream->reached_end());
  EXPECT_EQ(backend.counters().late_frames, 0u);
}

TEST(FfmpegVideo, ALoopWrapsFromTheLastFrameToTheFirstWithNothingRepeatedOrSkipped) {
  FfmpegVideoBackend backend(step_by_step());
  auto stream = backend.open_url(test_clip(one_second()));
  stream->set_looping(true);
  stream->advance(0);
  std::vector<long> shown{stream->frame()};
  int ends = 0;
  for (int step = 1; step <= 60 * 3; ++step) {  // three passes of a one-second clip
    stream->advance(kStep);
    if (stream->reached_end()) ++ends;
    ASSERT_EQ(marked_index(stream->picture()), stream->frame());
    if (stream->frame() != shown.back()) shown.push_back(stream->frame());
  }
  EXPECT_EQ(ends, 3);
  ASSERT_EQ(shown.size(), 91u);  // 0..29 three times, then frame 0 of the fourth pass
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], long(i % 30)) << i;
}

TEST(FfmpegVideo, TheEndHoldsTheLastPictureAndReportsTheEndOnce) {
  FfmpegVideoBackend backend(step_by_step());
  auto stream = backend.open_url(test_clip(one_second()));
  stream->advance(0);
  int ends = 0;
  for (int step = 0; step < 90; ++step) {
    stream->advance(kStep);
    if (stream->reached_end()) ++ends;
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(stream->frame(), 29);
  EXPECT_EQ(marked_index(stream->picture()), 29);
}

TEST(FfmpegVideo, RestartGoesBackToTheFirstPicture) {
  FfmpegVideoBackend backend(step_by_step());
  auto stream = backend.open_url(test_clip(one_second()));
  stream->advance(0);
  for (int step = 0; step < 40; ++step) stream->advance(kStep);
  ASSERT_GT(stream->frame(), 10);
  stream->restart();
  EXPECT_EQ(stream->frame(), -1);
  EXPECT_EQ(stream->picture(), nullptr);
  stream->advance(kStep);
  EXPECT_EQ(stream->frame(), 0);
  EXPECT_EQ(marked_index(stream->picture()), 0);
  stream->advance(kStep * 2);
  EXPECT_EQ(stream->frame(), 1);
}

TEST(FfmpegVideo, APrerolledStreamShowsItsFirstPictureAtTheFirstAdvanceInRealTime) {
  FfmpegVideoBackend backend;  // real time: advances never wait for the decoder
  auto stream = backend.open_url(test_clip(one_second()));
  desktop::wait_until_prerolled(*stream);
  stream->restart();  // a play of a stream still at its start keeps the preroll
  stream->advance(0);
  EXPECT_EQ(stream->frame(), 0);
  EXPECT_EQ(marked_index(stream->picture()), 0);
  EXPECT_EQ(stream->picture()->format, PictureFormat::Yuv420);
  EXPECT_EQ(stream->picture()->width, 64);
}

TEST(FfmpegVideo, AStreamPlayedBeforeItsPrerollWaitsOnceForItsFirstPicture) {
  FfmpegVideoOptions options;
  options.cold_start_wait_s = 60;  // a bound, not a wait: the picture comes in milliseconds
  FfmpegVideoBackend backend(options);
  auto cold = backend.open_url(test_clip(one_second()));
  cold->advance(0);  // in the frame the clip was assigned
  EXPECT_EQ(cold->frame(), 0);
  EXPECT_EQ(backend.counters().cold_starts, 1u);

  auto warm = backend.open_url(test_clip(one_second()));
  desktop::wait_until_prerolled(*warm);
  warm->advance(0);
  EXPECT_EQ(warm->frame(), 0);
  EXPECT_EQ(backend.counters().cold_starts, 1u);
  EXPECT_EQ(backend.counters().late_frames, 0u);
}

TEST(FfmpegVideo, APictureOutlivesItsStreamWhileSomeoneHoldsIt) {
  FfmpegVideoBackend backend(step_by_step());
  auto stream = backend.open_url(test_clip(one_second()));
  stream->advance(0);
  for (int step = 0; step < 10; ++step) stream->advance(kStep);
  const VideoPicture held = *stream->picture();
  const long index = stream->frame();
  stream.reset();  // the worker and its decoder are gone
  EXPECT_EQ(marked_index(&held), index);
}

// [SECTION] Clips that cannot play

std::string write_file(const std::string& name, const std::string& bytes) {
  const std::string path = test_folder() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A copy of an MP4 file cut in the middle of its media data ("mdat"), or at `fraction` of
// the file when its index comes after the media.
std::string truncated_copy(const std::string& path, double fraction, const std::string& name) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t media = bytes.find("mdat");
  const std::size_t moov = bytes.find("moov");
  if (media != std::string::npos && moov != std::string::npos && moov < media) {
    bytes.resize(media + static_cast<std::size_t>((bytes.size() - media) * fraction));
  } else {
    bytes.resize(static_cast<std::size_t>(bytes.size() * fraction));
  }
  return write_file(name, bytes);
}

struct BrokenClip {
  const char* what;
  std::string (*make)();
  const char* error;
};

class FfmpegVideoErrors : public ::testing::TestWithParam<BrokenClip> {};

TEST_P(FfmpegVideoErrors, EachSaysWhatIsWrongInOneLineAndNeverShowsAFrame) {
  for (bool step : {false, true}) {
    FfmpegVideoOptions options;
    options.wait_for_pictures = step;
    FfmpegVideoBackend backend(options);
    auto stream = backend.open_url(GetParam().make());
    desktop::wait_until_prerolled(*stream);
    for (int i = 0; i < 5; ++i) stream->advance(kStep);
    const std::string error(stream->error());
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << GetParam().what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(stream->frame(), -1);
    EXPECT_EQ(stream->picture(), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, FfmpegVideoErrors,
    ::testing::Values(
        BrokenClip{"missing", [] { return test_folder() + "/no-such-clip.mp4"; }, "file not found"},
        BrokenClip{"not a clip", [] { return write_file("noise.mp4", std::string(4096, '\x5a')); },
                   "cannot read the file"},
        BrokenClip{"truncated before its index",
                   [] {
                     const std::string whole = test_clip(
                         {.name = "late_index.mp4", .seconds = 1, .extra = "-movflags -faststart"});
                     return truncated_copy(whole, 0.5, "truncated.mp4");
                   },
                   "cannot read the file"},
        BrokenClip{
            "sound only",
            [] { return test_clip({.name = "sound_only.m4a", .sound = true, .picture = false}); },
            "no video stream"},
        BrokenClip{"wider than the limit",
                   [] {
                     return test_clip({.name = "wide.mp4",
                                       .seconds = 0.2,
                                       .frame_rate = 5,
                                       .width = 4112,
                                       .height = 16});
                   },
                   "a picture of 4112x16 is larger than the limit of 4096x4096"}),
    [](const auto& test) {  // "truncated_before_its_index"
      std::string name = test.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(FfmpegVideo, AClipCutShortPlaysWhatItHasHoldsItsLastPictureAndSaysOnceWhatItLost) {
  const std::string whole = test_clip({.name = "cut_short_source.mp4", .seconds = 2});
  const std::string cut = truncated_copy(whole, 0.5, "cut_short.mp4");
  std::vector<std::string> lines;
  FfmpegVideoBackend backend(step_by_step_logging_into(lines));
  auto stream = backend.open_url(cut);
  stream->advance(0);
  EXPECT_TRUE(stream->error().empty()) << stream->error();
  int ends = 0;
  for (int step = 0; step < 150; ++step) {
    stream->advance(kStep);
    if (stream->reached_end()) ++ends;
  }
  EXPECT_EQ(ends, 1);  // the end still comes, at the clip's stated length
  EXPECT_GT(stream->frame(), 0);
  EXPECT_EQ(marked_index(stream->picture()), stream->frame() % 32);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cut_short.mp4' is damaged: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" of 60 pictures could not be decoded"), std::string::npos) << lines[0];

  // A whole clip, looped, says nothing.
  lines.clear();
  auto whole_stream = backend.open_url(whole);
  whole_stream->set_looping(true);
  whole_stream->advance(0);
  for (int step = 0; step < 300; ++step) whole_stream->advance(kStep);
  EXPECT_TRUE(lines.empty()) << lines[0];
}

TEST(FfmpegVideo, AClipCutShortAndStoppedBeforeItsStatedEndStillSaysOnceWhatItLost) {
  // The game stops its walk and idle clips before their end; the damage is told then, or
  // when the stream is closed, once the file's end has been decoded.
  const std::string whole = test_clip({.name = "cut_short_source.mp4", .seconds = 2});
  const std::string cut = truncated_copy(whole, 0.5, "cut_short.mp4");
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "stopped");
    std::vector<std::string> lines;
    FfmpegVideoBackend backend(step_by_step_logging_into(lines));
    auto stream = backend.open_url(cut);
    stream->advance(0);
    for (int step = 0; step < 96; ++step) stream->advance(kStep);  // 1.6 s of its 2
    EXPECT_FALSE(stream->reached_end());
    EXPECT_TRUE(lines.empty()) << lines[0];
    if (closed)
      stream.reset();
    else
      stream->restart();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" of 60 pictures could not be decoded"), std::string::npos) << lines[0];
    if (!closed) {
      stream->advance(0);
      for (int step = 0; step < 150; ++step) stream->advance(kStep);
      stream.reset();
      EXPECT_EQ(lines.size(), 1u) << "once per clip";
    }
  }
}

// An MP4 whose header leaves the picture's size or rate to the stream (MPEG-4 part 2) is
// probed after all and plays like any other.
TEST(FfmpegVideo, AnMpeg4Part2ClipPlays) {
  const std::string path =
      test_clip({.name = "part2.mp4", .seconds = 1, .extra = "-c:v mpeg4 -q:v 2"});
  FfmpegVideoBackend backend(step_by_step());
  auto stream = backend.open_url(path);
  stream->advance(0);
  EXPECT_TRUE(stream->error().empty()) << stream->error();
  EXPECT_DOUBLE_EQ(stream->frame_rate(), 30.0);
  EXPECT_EQ(stream->frame(), 0);
  int ends = 0;
  for (int step = 0; step < 70; ++step) {
    stream->advance(kStep);
    if (stream->reached_end()) ++ends;
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(stream->frame(), 29);
}

}  // namespace
}  // namespace engine::testing
