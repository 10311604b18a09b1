// The headless video timing: first frame 50 ms after play, then the clip's frame rate,
// loop points at each pass's end, looping restarts and non-looping stops.

#include "media_fixture.h"

namespace engine::testing {
namespace {

// A 2 s clip at 30 fps, played from a test between frames: after n frames of 1/60 s,
// t = n/60 since play, and the clip's end falls at t = 2.05 s (frame 123).
constexpr long kFrames = 60;
constexpr int kEndFrame = 123;

struct TimingRow {
  int frames_after_play;
  long expected_frame;
};

constexpr TimingRow kBeforeTheEnd[] = {
    {0, -1},              // play itself shows nothing
    {2, -1},              // t = 0.033 s
    {3, 0},               // t = 0.05 s: the first frame is out
    {4, 0},               //
    {5, 1},               // t - 0.05 = 1/30 s exactly
    {7, 2},               //
    {60, 28},             // t = 1 s: floor(0.95 × 30)
    {kEndFrame - 1, 59},  // the last frame, capped at frame_count - 1
};

class VideoTimingTest : public MediaTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VideoTimingTest, FrameIndexFollowsTheFirstFrameDelayAndTheFrameRate) {
  VideoPlayer& player = player_for(clip("intro", kFrames), GetParam());
  player.play();
  int done = 0;
  for (const TimingRow& row : kBeforeTheEnd) {
    SCOPED_TRACE("after " + std::to_string(row.frames_after_play) + " frames");
    frames(row.frames_after_play - done);
    done = row.frames_after_play;
    EXPECT_EQ(player.frame(), row.expected_frame);
    EXPECT_TRUE(player.is_playing());
  }
}

INSTANTIATE_TEST_SUITE_P(LoopingOrNot, VideoTimingTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Looping" : "Once"; });

TEST_F(MediaTest, LoopingClipFiresItsLoopPointOncePerPassAndRestartsAtFrameZero) {
  VideoPlayer& player = player_for(clip("idle", kFrames), /*looping=*/true);
  int passes = 0;
  player.add_loop_point_handler([&](VideoPlayer&) { ++passes; });
  player.play();

  frames(kEndFrame - 1);
  EXPECT_EQ(passes, 0);
  frames(1);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(player.frame(), 0);  // no first-frame delay on a loop
  EXPECT_TRUE(player.is_playing());
  frames(2);
  EXPECT_EQ(player.frame(), 1);  // time runs from the loop start

  // The next pass is the clip's length long: 120 frames.
  frames(117);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(player.frame(), 59);
  frames(1);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(player.frame(), 0);
}

TEST_F(MediaTest, NonLoopingClipStopsOnItsLastFrameAfterOneLoopPoint) {
  VideoPlayer& player = player_for(clip("once", kFrames));
  int passes = 0;
  player.add_loop_point_handler([&](VideoPlayer& p) {
    ++passes;
    EXPECT_FALSE(p.is_playing());  // handlers see the player already stopped
  });
  player.play();

  frames(kEndFrame);
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(player.is_playing());
  EXPECT_EQ(player.frame(), kFrames - 1);

  frames(60);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(player.frame(), kFrames - 1);

  player.play();  // from the start again, first-frame delay included
  EXPECT_EQ(player.frame(), -1);
  frames(3);
  EXPECT_EQ(player.frame(), 0);
  EXPECT_TRUE(player.is_playing());
}

TEST_F(MediaTest, PlayFromGameCodeCountsTimeFromThatFrame) {
  VideoPlayer& player = player_for(clip("intro", kFrames));
  player.invoke("go", 0, [&] { player.play(); });
  frames(1);  // the call runs in this frame; the media phase sees t = 0
  ASSERT_TRUE(player.is_playing());
  EXPECT_EQ(player.frame(), -1);
  frames(2);
  EXPECT_EQ(player.frame(), -1);
  frames(1);
  EXPECT_EQ(player.frame(), 0);
}

TEST_F(MediaTest, SecondPlayWhilePlayingRestartsFromTheFirstFrameDelay) {
  VideoPlayer& player = player_for(clip("intro", kFrames));
  player.play();
  frames(30);
  ASSERT_GT(player.frame(), 0);

  player.play();
  EXPECT_EQ(player.frame(), -1);
  frames(2);
  EXPECT_EQ(player.frame(), -1);
  frames(1);
  EXPECT_EQ(player.frame(), 0);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"play:intro", "play:intro"}));
}

TEST_F(MediaTest, PauseHoldsTheFrameAndPlayResumesFromIt) {
  VideoPlayer& player = player_for(clip("intro", kFrames));
  player.play();
  frames(7);
  player.pause();
  EXPECT_FALSE(player.is_playing());
  frames(30);
  EXPECT_EQ(player.frame(), 2);

  player.play();
  frames(2);
  EXPECT_EQ(player.frame(), 3);  // 9 frames of playing time: floor((0.15 - 0.05) × 30)
}

TEST_F(MediaTest, UrlPlaybackTakesItsTimingFromTheFileLookup) {
  files["videos/level1/part1/a.mp4"] = VideoClip{"a", 30, 30, {}};
  VideoPlayer& player = engine.create_object("player").add_component<VideoPlayer>();
  player.source = VideoSource::Url;
  player.url = "videos/level1/part1/a.mp4";
  EXPECT_EQ(player.length(), 0);  // unknown until opened

  player.play();
  EXPECT_DOUBLE_EQ(player.length(), 1.0);
  frames(3);
  EXPECT_EQ(player.frame(), 0);
  frames(60);
  EXPECT_FALSE(player.is_playing());
  EXPECT_EQ(player.frame(), 29);
  EXPECT_EQ(recorder.events.front(), "play:videos/level1/part1/a.mp4");
}

TEST_F(MediaTest, MissingUrlLogsOnceAndNeverProducesAFrame) {
  VideoPlayer& player = engine.create_object("player").add_component<VideoPlayer>();
  player.source = VideoSource::Url;
  player.url = "videos/nowhere.mp4";
  int passes = 0;
  player.add_loop_point_handler([&](VideoPlayer&) { ++passes; });

  player.play();
  frames(300);
  EXPECT_EQ(player.frame(), -1);
  EXPECT_EQ(player.length(), 0);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(log_lines_containing("videos/nowhere.mp4"), 1);
}

TEST_F(MediaTest, ClipWithoutFramesNeverProducesAFrame) {
  VideoPlayer& player = player_for(clip("empty", 0), /*looping=*/true);
  int passes = 0;
  player.add_loop_point_handler([&](VideoPlayer&) { ++passes; });
  player.play();
  frames(30);
  EXPECT_EQ(player.frame(), -1);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(log_lines_containing("empty"), 1);
}

}  // namespace
}  // namespace engine::testing
