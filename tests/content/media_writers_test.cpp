// The content writers fail with a reason and leave nothing behind: a file that cannot be
// written, a clip the encoder refuses or a font that cannot be read is an error that says
// why, no partial file stays, and make-content counts it against that asset and goes on.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "content/sample_content.h"
#include "support/temp_folder.h"
#include "tools/content/make_content.h"
#include "tools/content/media_writer.h"
#include "tools/content/png_writer.h"
#include "tools/content/text_renderer.h"

namespace content {
namespace {

namespace fs = std::filesystem;

// Drives the MP4, PNG and text code through small helpers, each of which writes one tiny file and
// hands back the writer's Result. One table of failing writes checks how each error message begins
// and that no temporary file remains, and a second test writes the same three kinds of file
// successfully. The last test moves up to make_content, where an unreadable font must cost only
// the assets that draw text.
engine::Result<void> a_clip(const fs::path& file, int width, int height) {
  // The size is passed on unchecked, so an odd one reaches the encoder and its refusal comes back
  // as the error.
  return write_mp4(
      file, VideoSpec{width, height, 5, 3},
      [](long, YuvFrame& frame) {
        frame.vertical_gradient({40, 80, 40}, {10, 20, 10});
      },
      AudioSpec{8000, 800}, [](long, int count, float* out) { std::fill_n(out, count, 0.1f); });
}

// The default VideoSpec and null draw function leave the file with sound alone, through the same
// writer as the clip.
engine::Result<void> a_sound(const fs::path& file) {
  return write_mp4(file, VideoSpec{}, nullptr, AudioSpec{8000, 800},
                   [](long, int count, float* out) { std::fill_n(out, count, 0.1f); });
}

engine::Result<void> a_picture(const fs::path& file) {
  return write_png(file, RgbaImage(4, 4));
}

// Looks at every depth, since a writer puts its temporary file beside the target. Only the last
// suffix counts, so a name such as c.mp4.part is caught. The folder must exist, or the iterator
// throws.
bool no_partial_below(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".part") return false;
  return true;
}

TEST(MediaWriters, AFileThatCannotBeWrittenIsAnErrorThatSaysWhyAndLeavesNoPartialFile) {
  const struct {
    const char* what;
    std::function<engine::Result<void>(const fs::path& folder)> write;
    // The text the error message has to begin with, which tells the step that failed.
    const char* said;
  } cases[] = {
      {"a clip in a missing folder",
       [](const fs::path& d) { return a_clip(d / "no/c.mp4", 16, 16); }, "opening the file: "},
      {"a sound in a missing folder", [](const fs::path& d) { return a_sound(d / "no/s.m4a"); },
       "opening the file: "},
      {"a picture in a missing folder", [](const fs::path& d) { return a_picture(d / "no/p.png"); },
       "cannot write "},
      {"a clip of an odd size", [](const fs::path& d) { return a_clip(d / "odd.mp4", 15, 15); },
       "H.264 encoder: "},
      // The file is written whole under its temporary name; only the last step fails.
      {"a clip over a folder",
       [](const fs::path& d) {
         // A file cannot be renamed over a folder, and the inner folder keeps the target from
         // being empty, so it cannot simply be removed to make room.
         fs::create_directories(d / "taken.mp4/inside");
         return a_clip(d / "taken.mp4", 16, 16);
       },
       "cannot rename "},
      {"a picture over a folder",
       [](const fs::path& d) {
         fs::create_directories(d / "taken.png/inside");
         return a_picture(d / "taken.png");
       },
       "cannot rename "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, so a leftover of one case cannot fail the next.
    test_support::TempFolder folder("glimmerfen-writers");
    auto written = c.write(folder.path());
    ASSERT_FALSE(written.ok());
    // Searching backwards from position 0 can match only at the start: the result is 0 for a
    // message that begins with the text and npos for one that has it further on.
    EXPECT_EQ(written.error().message.rfind(c.said, 0), 0u) << written.error().message;
    EXPECT_TRUE(no_partial_below(folder.path()));
  }
}

// The counterpart of the failing table: the same helpers succeed once the folder exists and the
// clip's sides are even, here 16 by 16.
TEST(MediaWriters, WhatTheyWriteIsThereUnderItsOwnName) {
  test_support::TempFolder folder("glimmerfen-writers");
  ASSERT_TRUE(a_clip(folder.path() / "c.mp4", 16, 16).ok());
  ASSERT_TRUE(a_sound(folder.path() / "s.m4a").ok());
  ASSERT_TRUE(a_picture(folder.path() / "p.png").ok());
  for (const char* name : {"c.mp4", "s.m4a", "p.png"})
    EXPECT_GT(fs::file_size(folder.path() / name), 0u) << name;
  EXPECT_TRUE(no_partial_below(folder.path()));
}

TEST(MediaWriters, AFontThatCannotBeReadFailsTheAssetsThatShowTextAndTheRestAreMade) {
  auto text = TextRenderer::open("/no/such/font.ttf");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().message,
            "cannot read the font /no/such/font.ttf (install fonts-dejavu-core or set "
            "GLIMMERFEN_FONT)");

  test_support::TempFolder folder("glimmerfen-no-font");
  MakeOptions options;
  options.sample = testing::tiny_options();
  options.sample.font = "/no/such/font.ttf";
  // A clip, a button picture and a sound of one level: the first two draw text and need the font,
  // the third does not.
  options.only = {"Level4Part3_r0", "Level4Part3right", "LevelAudio4"};
  auto made = make_content(folder.path(), options, {});
  // A failed asset does not fail the whole run: the result is still ok, and the reasons are listed
  // in failures.
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(made->made, 1);  // the sound shows no text
  // This has to stop the test on a mismatch, because the next checks index both entries.
  ASSERT_EQ(made->failures.size(), 2u);
  EXPECT_EQ(made->failures[0].rfind("Level4Part3_r0: cannot read the font", 0), 0u)
      << made->failures[0];
  EXPECT_EQ(made->failures[1].rfind("Level4Part3right: cannot read the font", 0), 0u)
      << made->failures[1];
  EXPECT_FALSE(fs::exists(folder.path() / "level4/Level4Part3_r0.mp4"));
  EXPECT_TRUE(fs::exists(folder.path() / "level4/LevelAudio4.m4a"));
  EXPECT_TRUE(no_partial_below(folder.path()));
}

}  // namespace
}  // namespace content
