// check-content names the media files of a content folder that are no asset of the game
// (a misspelt name, another level's folder, other letter case), which would otherwise be left
// out of the packs without a word while the sample's file plays in their place.

#include "tools/content/stray_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "content/sample_content.h"
#include "tools/packs/make_packs.h"

namespace content {
namespace {

namespace fs = std::filesystem;

class StrayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("glimmerfen-stray-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    // What is no stray: an asset's own file (in any letter case of its extension), what
    // make-content keeps beside a replaced file, notes, hidden files, make-content's record.
    for (const char* file :
         {"level4/Level4Part3_r0.mp4", "level4/Level4Part3_w0.MP4", "level4/bg4.png",
          "level4/Level4Part3_r0.mp4.replaced", "level4/notes.txt", "level4/.DS_Store.png",
          "game/intro.mp4", "made.json"}) {
      add(file);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  void add(const std::string& file) {
    fs::create_directories((dir_ / file).parent_path());
    std::ofstream(dir_ / file) << "x";
  }
  fs::path dir_;
};

TEST_F(StrayFiles, AnAssetFolderHoldsOnlyItsAssets) {
  EXPECT_TRUE(stray_files(dir_, {}).empty()) << problem_table(stray_files(dir_, {}));
  EXPECT_TRUE(stray_files(testing::tiny_sample(), {}).empty());
}

TEST_F(StrayFiles, EachMediaFileThatIsNoAssetIsNamedWithWhatItMayStandFor) {
  struct Case {
    std::string file;
    int level;
    std::string what;
    std::string fix;
  };
  const Case cases[] = {
      {"level5/Level5Part1_wo.mp4", 5, "level5/Level5Part1_wo.mp4 is no asset of the game",
       "if it stands for Level5Part1_w0, name it level5/Level5Part1_w0.mp4"},
      {"level7/Level6Part2_w0.webm", 7,
       "level7/Level6Part2_w0.webm is in another folder than its asset's",
       "move it to level6/Level6Part2_w0.webm"},
      {"level4/level4part3_R0.mov", 4,
       "level4/level4part3_R0.mov is no asset of the game (names are case-sensitive)",
       "name it level4/Level4Part3_r0.mov"},
      {"game/gameover2.m4a", 0, "game/gameover2.m4a is no asset of the game",
       "if it stands for gameover, name it game/gameover.m4a"},
      {"level2/old-background.png", 2, "level2/old-background.png is no asset of the game",
       "remove it, or name it as the asset it stands for"},
  };
  for (const auto& c : cases) add(c.file);
  const auto problems = stray_files(dir_, {});
  ASSERT_EQ(problems.size(), std::size(cases)) << problem_table(problems);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto found = std::find_if(problems.begin(), problems.end(),
                              [&](const Problem& p) { return p.file == (dir_ / c.file).string(); });
    ASSERT_NE(found, problems.end()) << problem_table(problems);
    EXPECT_EQ(found->severity, Problem::Severity::Warning);
    EXPECT_EQ(found->level, c.level);
    EXPECT_EQ(found->what, c.what);
    EXPECT_EQ(found->fix, c.fix);
  }

  // --level N looks into level N's folder only.
  CheckOptions level7;
  level7.level = 7;
  const auto only = stray_files(dir_, level7);
  ASSERT_EQ(only.size(), 1u) << problem_table(only);
  EXPECT_EQ(only[0].asset, "Level6Part2_w0");
}

// make-packs says the same of a level it packs, and packs the level.
TEST_F(StrayFiles, MakePacksSaysSoToo) {
  fs::copy(testing::tiny_sample() / "level2", dir_ / "level2");
  add("level2/Level2Part1_rO.mp4");
  tools::MakePacksOptions packing;
  packing.content = dir_;
  packing.out = dir_ / "packs";
  packing.levels = {2};
  packing.level1_media = false;
  std::vector<std::string> said;
  packing.warning = [&](std::string_view line) { said.emplace_back(line); };
  auto made = tools::make_packs(packing);
  ASSERT_TRUE(made) << made.error().message;
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0],
            "level2/Level2Part1_rO.mp4 is no asset of the game (if it stands for Level2Part1_r0, "
            "name it level2/Level2Part1_r0.mp4)");
}

}  // namespace
}  // namespace content
