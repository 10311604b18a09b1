// One verdict: each file of an author's list (clips of other codecs and containers, two files
// for one asset, a sound where a clip belongs, a huge picture, a variable frame rate, empty
// and cut-off files) gets the same verdict from check-content and make-packs, and every file
// both pass is one the game's own decoders play to its end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/audio/sound_clips.h"
#include "backends/desktop/video/clip_decoder.h"
#include "content/sample_content.h"
#include "game/content/media_catalogue.h"
#include "support/temp_folder.h"
#include "tools/content/content_check.h"
#include "tools/packs/make_packs.h"

namespace content {
namespace {

namespace fs = std::filesystem;

// An author's file, made with the ffmpeg command-line tool at the tiny sample's size and
// rate; `output` is the file's name in the level folder.
struct AuthorFile {
  std::string output;
  std::string ffmpeg;  // the arguments between the inputs and the output; empty: 0 bytes
  std::string inputs =
      "-f lavfi -i testsrc=size=64x112:rate=5 -f lavfi -i "
      "sine=frequency=440:sample_rate=8000 -t 6";
  double keep = 1;  // the part of the file kept (a cut-off copy keeps less)
};

struct Case {
  std::string name;
  std::string asset;                // the asset the files stand for
  std::vector<AuthorFile> files;    // written in place of the sample's file
  bool keep_sample = false;         // the sample's own file stays beside them
  std::optional<Severity> verdict;  // nothing: both pass it without a word
  std::string said;                 // a piece of what both say about it
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

constexpr const char* kH264 = "-c:v libx264 -bf 0 -g 5 -c:a aac -movflags +faststart";
const std::string kSampleW0 =
    std::string("-i ") + GLIMMERFEN_TINY_SAMPLE + "/level2/Level2Part1_w0.mp4";

const Case kCases[] = {
    {"H264ClipInTheGamesProfile",
     "Level2Part1_idelvid",
     {{"Level2Part1_idelvid.mp4", kH264}},
     false,
     std::nullopt,
     ""},
    {"Mpeg4Part2Clip",
     "Level2Part1_idelvid",
     {{"Level2Part1_idelvid.mp4", "-c:v mpeg4 -c:a aac"}},
     false,
     Severity::Error,
     "mpeg4"},
    {"WebmIdleClip",
     "Level2Part1_idelvid",
     {{"Level2Part1_idelvid.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus"}},
     false,
     Severity::Warning,
     "vp9"},
    {"WavLevelAudio",
     "LevelAudio2",
     {{"LevelAudio2.wav", "-vn -c:a pcm_s16le"}},
     false,
     Severity::Warning,
     "pcm_s16le"},
    {"OggLevelAudio",
     "LevelAudio2",
     {{"LevelAudio2.ogg", "-vn -c:a libvorbis"}},
     false,
     Severity::Warning,
     "vorbis"},
    {"AnMp4AndAWebmForOneClip",
     "Level2Part1_idelvid",
     {{"Level2Part1_idelvid.webm", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -c:a libopus"}},
     true,
     Severity::Error,
     "Level2Part1_idelvid.mp4 and level2/Level2Part1_idelvid.webm"},
    {"AClipOfAKindTheGameDoesNotTake",
     "Level2Part1_w0",
     {{"Level2Part1_w0.avi", "-c:v mpeg4 -c:a mp3"}},
     false,
     Severity::Error,
     "not a kind of file the game takes"},
    {"SoundOnlyFileAsAClip",
     "Level2Part1_w0",
     {{"Level2Part1_w0.mp4", "-vn -c:a aac"}},
     false,
     Severity::Error,
     "holds only sound"},
    {"HugeButtonPicture",
     "Level2Part1right",
     {{"Level2Part1right.png", "-frames:v 1", "-f lavfi -i color=c=red:s=8000x8000"}},
     false,
     Severity::Error,
     "8000x8000, over the game's limit"},
    {"ButtonPictureFarLargerThanItsUse",
     "Level2Part1right",
     {{"Level2Part1right.png", "-frames:v 1", "-f lavfi -i color=c=red:s=1200x1200"}},
     false,
     Severity::Warning,
     "is 1200x1200, 17 times the 290x290"},
    {"VariableFrameRateClip",
     "Level2Part1_w0",
     {{"Level2Part1_w0.mp4",
       std::string(kH264) + " -vf \"setpts='if(lt(N,10),N/5/TB,(N*2-10)/5/TB)'\" -fps_mode vfr"}},
     false,
     Severity::Warning,
     "variable frame rate"},
    {"EmptyClip",
     "Level2Part1_w0",
     {{"Level2Part1_w0.mp4", ""}},
     false,
     Severity::Error,
     "is empty"},
    // A phone's upright recording is stored on its side with a turn in its metadata, which
    // a browser applies and the window does not (the sample's clip copied with one: ffmpeg
    // writes the turn only into a copied stream).
    {"ClipStoredOnItsSide",
     "Level2Part1_w0",
     {{"Level2Part1_w0.mp4", "-c copy -metadata:s:v:0 rotate=90", kSampleW0}},
     false,
     Severity::Warning,
     "is stored on its side"},
    {"ClipStoredUpsideDown",
     "Level2Part1_w0",
     {{"Level2Part1_w0.mp4", "-c copy -metadata:s:v:0 rotate=180", kSampleW0}},
     false,
     Severity::Warning,
     "is stored upside down"},
    {"ClipCutBeforeItsIndex",
     "Level2Part1_w0",
     {{"Level2Part1_w0.mp4", "-c:v libx264 -bf 0 -c:a aac", AuthorFile{}.inputs, 0.6}},
     false,
     Severity::Error,
     "no index"},
};

const game::MediaAsset& asset_named(const std::string& name) {
  for (const auto& asset : game::media_catalogue())
    if (asset.name == name) return asset;
  throw std::runtime_error("no asset " + name);
}

void make(const AuthorFile& file, const fs::path& folder) {
  const fs::path out = folder / file.output;
  if (file.ffmpeg.empty()) {
    std::ofstream{out};
    return;
  }
  const std::string command =
      "ffmpeg -v error -y " + file.inputs + " " + file.ffmpeg + " \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  if (file.keep < 1)
    fs::resize_file(out, static_cast<std::uintmax_t>(fs::file_size(out) * file.keep));
}

// The worst problem check-content names for the asset, and all it says of it.
std::optional<Severity> lint_verdict(const std::vector<Problem>& problems, const std::string& asset,
                                     std::string& said) {
  std::optional<Severity> worst;
  for (const auto& p : problems) {
    if (p.asset != asset) continue;
    said += p.what + "; ";
    EXPECT_FALSE(p.fix.empty()) << p.what << ": every problem says how to fix it";
    if (!worst || p.severity == Severity::Error) worst = p.severity;
  }
  return worst;
}

// The game's own decoders on a file both tools pass: every picture (and the sound) decodes.
void plays_to_its_end(const game::MediaAsset& asset, const fs::path& file) {
  if (asset.kind == game::MediaKind::Video) {
    engine::desktop::ClipDecoderOptions options;
    options.audio = [](auto) {};
    auto decoder = engine::desktop::ClipDecoder::open(file.string(), std::move(options));
    ASSERT_TRUE(decoder) << decoder.error().message;
    long pictures = 0;
    while ((*decoder)->next()) ++pictures;
    EXPECT_GT(pictures, 0);
    EXPECT_TRUE((*decoder)->error().empty()) << (*decoder)->error();
    EXPECT_EQ((*decoder)->lost_pictures(), 0) << (*decoder)->damage();
  } else if (asset.kind == game::MediaKind::Audio) {
    auto decoded = engine::desktop::decode_sound_file(file.string());
    EXPECT_TRUE(decoded) << decoded.error().message;
  }
}

class OneVerdict : public ::testing::TestWithParam<Case> {
 protected:
  test_support::TempFolder temp{"glimmerfen-verdict"};
  fs::path root = temp.path();
};

TEST_P(OneVerdict, CheckContentAndMakePacksAgreeAndWhatBothPassPlays) {
  const Case& c = GetParam();
  const auto& asset = asset_named(c.asset);
  const fs::path content = root / "content";
  const fs::path level = content / "level2";
  fs::create_directories(level);
  fs::copy(testing::tiny_sample() / "level2", level);
  if (!c.keep_sample) fs::remove(content / asset.content_path);
  for (const auto& file : c.files) ASSERT_NO_FATAL_FAILURE(make(file, level));

  CheckOptions check;
  check.level = 2;
  std::string lint_said;
  const auto lint = lint_verdict(check_assets(folder_locator(content), check), c.asset, lint_said);

  tools::MakePacksOptions packing;
  packing.content = content;
  packing.out = root / "packs";
  packing.levels = {2};
  packing.level1_media = false;
  std::string pack_said;
  packing.warning = [&](std::string_view line) {
    if (line.find(c.asset) != std::string_view::npos) pack_said += std::string(line) + "; ";
  };
  auto made = tools::make_packs(packing);
  std::optional<Severity> packed;
  if (!made) {
    packed = Severity::Error;
    pack_said = made.error().message;
  } else if (!pack_said.empty()) {
    packed = Severity::Warning;
  }

  EXPECT_EQ(lint, c.verdict) << "check-content says: " << lint_said;
  EXPECT_EQ(packed, c.verdict) << "make-packs says: " << pack_said;
  EXPECT_NE(lint_said.find(c.said), std::string::npos) << lint_said;
  EXPECT_NE(pack_said.find(c.said), std::string::npos) << pack_said;
  if (c.verdict != Severity::Error) {
    for (const auto& file : c.files) plays_to_its_end(asset, level / file.output);
  }
}

INSTANTIATE_TEST_SUITE_P(AuthorsFiles, OneVerdict, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace content
