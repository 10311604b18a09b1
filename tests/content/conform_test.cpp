// conform: an author's clip of another codec, size and rate, and a sound of another codec,
// come out in the game's profile at the content's size and rate, in place of the sample's,
// and lint clean.

#include "tools/content/conform.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/sample_content.h"
#include "game/content/media_catalogue.h"
#include "tools/content/content_check.h"
#include "tools/content/media_probe.h"

namespace content {
namespace {

namespace fs = std::filesystem;

// Runs a clip and a sound in foreign formats through conform_content and checks what lands in a
// folder already filled with the sample's level 2. The ffmpeg command-line tool makes both inputs,
// so it must be on the path. The result's counts are checked first, then both written files are
// probed, and finally the whole level is linted, which shows that the new files fit beside the
// sample's remaining ones.
TEST(Conform, AnAuthorsClipAndSoundComeOutInTheGamesProfileInPlaceOfTheSamples) {
  std::string pattern = (fs::temp_directory_path() / "glimmerfen-conform-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and root may be taken
  // from pattern only afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern, in = root / "in", out = root / "out";
  fs::create_directories(in / "level2");
  fs::create_directories(out / "level2");
  // Without the recursive option this copies the files directly in level2 and no folders below it.
  fs::copy(testing::tiny_sample() / "level2", out / "level2");
  const std::string clip = (in / "level2" / "Level2Part1_idelvid.webm").string();
  const std::string sound = (in / "level2" / "LevelAudio2.wav").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=128x224:rate=12 -f lavfi "
                         "-i sine=frequency=440:sample_rate=8000 -t 3 -c:v libvpx-vp9 -deadline "
                         "realtime -cpu-used 8 -c:a libopus \"" +
                         clip + "\"")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=frequency=330:sample_rate=8000 "
                         "-t 2 -c:a pcm_s16le \"" +
                         sound + "\"")
                            .c_str()),
            0);

  auto made = conform_content(in, out, {}, {});
  ASSERT_TRUE(made) << made.error().message;
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(made->failures.empty()) << made->failures.front();
  EXPECT_EQ(made->conformed, 2);
  EXPECT_EQ(made->width, testing::tiny_options().width) << "the content's size, not the clip's";
  EXPECT_EQ(made->fps, testing::tiny_options().fps);

  // The sample's own clip already had this name, so existence alone would prove nothing; the
  // probed properties below have to match.
  const fs::path conformed = out / "level2" / "Level2Part1_idelvid.mp4";
  const MediaProbe clip_probe = probe_media(conformed);
  EXPECT_EQ(clip_probe.video_codec, "h264");
  EXPECT_EQ(clip_probe.audio_codec, "aac");
  EXPECT_EQ(clip_probe.width, testing::tiny_options().width);
  EXPECT_EQ(clip_probe.height, testing::tiny_options().height);
  EXPECT_NEAR(clip_probe.frame_rate, testing::tiny_options().fps, 0.01);
  // The new rate moves picture times, so the length may differ slightly from the three seconds
  // asked of ffmpeg.
  EXPECT_NEAR(clip_probe.video_length(), 3.0, 0.25);
  EXPECT_TRUE(clip_probe.starts_on_keyframe);
  const MediaProbe sound_probe = probe_media(out / "level2" / "LevelAudio2.m4a");
  EXPECT_EQ(sound_probe.audio_codec, "aac");
  EXPECT_NEAR(sound_probe.audio_length, 2.0, 0.1);

  // The output folder holds level 2 alone, so the check is limited to it.
  CheckOptions level2;
  level2.level = 2;
  const auto problems = check_assets(folder_locator(out), level2);
  EXPECT_TRUE(problems.empty()) << problem_table(problems);
  fs::remove_all(root);
}

}  // namespace
}  // namespace content
