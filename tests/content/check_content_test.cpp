// check-content: a clean sample lints clean; each broken asset gives its one problem.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>

#include "content/decode_frames.h"
#include "content/sample_content.h"
#include "game/content/media_catalogue.h"
#include "support/grown_moov.h"
#include "tools/content/content_check.h"
#include "tools/content/media_writer.h"

namespace content {
namespace {

using Severity = Problem::Severity;
using testing::tiny_options;
using testing::tiny_sample;

// Throws for an unknown name, so a misspelt row in the table below fails its test instead of
// checking nothing. Names must be spelt exactly as the catalogue has them.
const game::MediaAsset& asset_named(const std::string& name) {
  for (const auto& asset : game::media_catalogue()) {
    if (asset.name == name) return asset;
  }
  throw std::runtime_error("no asset " + name);
}

TEST(CheckContent, TheSampleLintsClean) {
  // The table below rests on this: it expects exactly one problem per broken asset, which holds
  // only while the sample gives none of its own.
  auto problems = check_assets(folder_locator(tiny_sample()), {});
  EXPECT_TRUE(problems.empty()) << problem_table(problems);
  EXPECT_FALSE(breaks_a_level(problems));
}

// How to break one asset: writes the broken file at `file` (or nothing, for a missing one).
using Breaker = void (*)(const game::MediaAsset& asset, const std::filesystem::path& file);

// Nothing to do, since the test removes any old file before it calls the breaker.
void remove_it(const game::MediaAsset&, const std::filesystem::path&) {}

// The file exists, so it is not reported as missing, but no decoder can read it.
void garbage(const game::MediaAsset&, const std::filesystem::path& file) {
  std::ofstream(file) << "this is not a picture";
}

// Keeps the first half, so the file still begins like a proper clip and then stops. Both streams
// are binary, as a text stream may change bytes on some platforms.
void cut_in_half(const game::MediaAsset& asset, const std::filesystem::path& file) {
  auto original = tiny_sample() / asset.content_path;
  auto size = std::filesystem::file_size(original);
  std::ifstream in(original, std::ios::binary);
  std::string bytes(size / 2, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::ofstream(file, std::ios::binary) << bytes;
}

// Makes the asset afresh from a copy of its entry, with only length, width and frame rate open to
// change. Each row alters one of them and passes the sample's own value for the others, so that a
// single rule is broken.
void remade(const game::MediaAsset& asset, const std::filesystem::path& file, double length,
            int width, int fps) {
  auto changed = asset;
  changed.length = length;
  auto options = tiny_options();
  options.width = width;
  options.fps = fps;
  auto made = make_sample_asset(changed, options, file);
  // An ASSERT leaves only this helper; the calling test carries on and then fails on its own
  // checks too.
  ASSERT_TRUE(made.ok()) << made.error().message;
}

// Same size, frame rate and length as the sample's options give, so the missing sound is the one
// difference left to find.
void silent(const game::MediaAsset& asset, const std::filesystem::path& file) {
  const auto& o = tiny_options();
  // The number of frames is rounded, not cut: 0.6 s at 5 fps is 3 frames even if the product comes
  // out slightly below 3.
  VideoSpec video{o.width, o.height, o.fps, std::lround(asset.length * o.fps)};
  auto written = write_mp4(file, video,
                           [](long, YuvFrame& f) {
                             f.vertical_gradient({40, 80, 40}, {10, 20, 10});
                           },
                           {}, {});
  ASSERT_TRUE(written.ok()) << written.error().message;
}

// `severity` matters beyond the table's look: the test also expects `breaks_a_level` to be true
// exactly when it is Error.
struct BrokenAsset {
  std::string asset;
  Breaker breaker;
  Severity severity;
  std::string what;  // a piece of the problem's text
};

void PrintTo(const BrokenAsset& broken, std::ostream* out) {
  *out << broken.asset << " (" << broken.what << ")";
}

class CheckContentOneBrokenAsset : public ::testing::TestWithParam<BrokenAsset> {};

TEST_P(CheckContentOneBrokenAsset, FindsTheOneRightProblem) {
  const auto& broken = GetParam();
  const auto& asset = asset_named(broken.asset);
  // The asset's name and the process id keep tests that run side by side out of each other's
  // folders.
  auto dir = std::filesystem::temp_directory_path() /
             ("glimmerfen-broken-" + broken.asset + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / std::filesystem::path(asset.content_path).filename();
  // An earlier process with the same id may have left a file here, and `remove_it` relies on there
  // being none.
  std::filesystem::remove(file);
  broken.breaker(asset, file);
  // Every other asset comes from the clean sample.
  auto locate = [&](const game::MediaAsset& a) -> std::optional<std::filesystem::path> {
    // The catalogue is checked whole each time, so a breakage that made the check complain about a
    // sound asset would show as a second problem.
    if (a.name != broken.asset) return tiny_sample() / a.content_path;
    // A missing file is told by an empty path, not by std::nullopt.
    return std::filesystem::exists(file) ? file : std::filesystem::path();
  };
  auto problems = check_assets(locate, {});
  // Cleaned up before the assertions, because a failing ASSERT returns at once and would leave the
  // folder behind.
  std::filesystem::remove_all(dir);
  // An assertion, since the lines below read `problems[0]`; it also makes sure that one fault is
  // not reported twice.
  ASSERT_EQ(problems.size(), 1u) << problem_table(problems);
  EXPECT_EQ(problems[0].asset, broken.asset);
  EXPECT_EQ(problems[0].level, asset.level);
  EXPECT_EQ(problems[0].part, asset.part);
  EXPECT_EQ(problems[0].severity, broken.severity);
  EXPECT_NE(problems[0].what.find(broken.what), std::string::npos) << problems[0].what;
  // The wording is left open, but each problem has to say what it does to the game.
  EXPECT_FALSE(problems[0].effect.empty());
  EXPECT_EQ(breaks_a_level(problems), broken.severity == Severity::Error);
}

// The sample's own width and frame rate, passed to `remade` where a row leaves them alone.
// Doubling the width gives the 128 that the size row expects beside the other clips' 64.
const int kW = 64, kFps = 5;

// The short clips lie just under their limits in whole frames of 0.2 s: 19.6 s is 98 frames
// against a limit of 19 + 1 = 20 s, 3.6 s is 18 against 4 s, and 0.6 s is 3 against 1 s. The same
// loss can weigh differently: a missing Level4Part1wrong1 is a warning, a missing
// Level4Part3wrong1 an error.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckContentOneBrokenAsset,
    ::testing::Values(
        BrokenAsset{"Level4Part3_idelvid", remove_it, Severity::Error, "missing"},
        BrokenAsset{"Level5Part2right", garbage, Severity::Error, "does not decode"},
        BrokenAsset{"Level6Part1_w0", cut_in_half, Severity::Error, "is cut off"},
        BrokenAsset{"LevelAudio7", remove_it, Severity::Warning, "missing"},
        BrokenAsset{"Level4Part1wrong1", remove_it, Severity::Warning, "missing"},  // two choices
        BrokenAsset{"Level4Part3wrong1", remove_it, Severity::Error, "missing"},
        BrokenAsset{"Level8Part2_idelvid", silent, Severity::Warning, "no audio track"},
        BrokenAsset{"Level9Part1_wroung1loop",
                    [](auto& a, auto& f) { remade(a, f, a.length, kW * 2, kFps); },
                    Severity::Warning, "is 128x112, the other clips 64x112"},
        BrokenAsset{"Level10Part2_w0", [](auto& a, auto& f) { remade(a, f, a.length, kW, 10); },
                    Severity::Warning, "runs at 10 fps"},
        BrokenAsset{"Level4Part3_r0", [](auto& a, auto& f) { remade(a, f, 19.6, kW, kFps); },
                    Severity::Error, "shorter than its tick time 19.00 s + 1 s"},
        BrokenAsset{"Level11Part2_wrong2", [](auto& a, auto& f) { remade(a, f, 3.6, kW, kFps); },
                    Severity::Error, "shorter than 4 s"},
        BrokenAsset{"Level2Part1_walk0", [](auto& a, auto& f) { remade(a, f, 0.6, kW, kFps); },
                    Severity::Error, "shorter than 1 s"},
        BrokenAsset{"Level3Part2_idelvid", [](auto& a, auto& f) { remade(a, f, 0.2, kW, kFps); },
                    Severity::Error, "hand-over lead"},
        BrokenAsset{"Level12Part3_wroung2loop",
                    [](auto& a, auto& f) {
                      // The clip otherwise comes from the sample, so length, size and sound stay
                      // right and just the start is at fault.
                      testing::copy_without_first_keyframe(tiny_sample() / a.content_path, f);
                    },
                    Severity::Error, "does not start on a keyframe"},
        // The game reads a clip's header whole before its first picture: one of 64 MB is
        // refused unread, with its size and the limit.
        BrokenAsset{"Level13Part1_walk0",
                    [](auto& a, auto& f) {
                      // 64 shifted left by 20 bits is 67,108,864 bytes, four times the limit of 16
                      // MB named in the message.
                      test_support::write_with_moov_of(tiny_sample() / a.content_path, f,
                                                       std::int64_t{64} << 20);
                    },
                    Severity::Error,
                    "a header box 'moov' of 64.0 MB is larger than the limit of 16.0 MB"}),
    [](const auto& test) { return test.param.asset; });

TEST(CheckContent, TheTableNamesLevelPartAssetProblemAndWhatTheGameDoes) {
  // Built by hand, so the table's layout is tested without any media. Level 0 and part 0 stand for
  // an asset that belongs to no level.
  std::vector<Problem> problems = {{Severity::Error,
                                    4,
                                    3,
                                    "Level4Part3_idelvid",
                                    "missing",
                                    "the part stalls",
                                    "add level4/Level4Part3_idelvid.mp4",
                                    {}},
                                   {Severity::Warning,
                                    0,
                                    0,
                                    "gameover",
                                    "has no audio track",
                                    "the interface plays that sound silent",
                                    "give it a sound track",
                                    {}}};
  auto table = problem_table(problems);
  EXPECT_NE(table.find("level  part  asset"), std::string::npos) << table;
  // The spaces are part of the check: "error" is padded to the width of "warning", and the numbers
  // to the width of their headings, so the columns line up in both rows.
  EXPECT_NE(table.find("error    4      3     Level4Part3_idelvid  missing"), std::string::npos)
      << table;
  // Zeros are shown as dashes, not as a level 0.
  EXPECT_NE(table.find("warning  -      -     gameover"), std::string::npos) << table;
}

TEST(CheckContent, TheSummaryCountsEachKindInTheRightNumber) {
  // Makes a list of the given make-up. The first `errors` entries keep the severity a new Problem
  // starts with, which the counts below require to be Error; only the rest are changed.
  const auto problems = [](int errors, int warnings) {
    std::vector<Problem> list(errors + warnings);
    for (int i = errors; i < errors + warnings; ++i) list[i].severity = Severity::Warning;
    return list;
  };
  // Zero takes the plural and one the singular, each word by its own count, so both mixed cases
  // are tried as well as two plurals.
  EXPECT_EQ(problem_counts(problems(0, 1)), "0 errors, 1 warning");
  EXPECT_EQ(problem_counts(problems(1, 0)), "1 error, 0 warnings");
  EXPECT_EQ(problem_counts(problems(2, 3)), "2 errors, 3 warnings");
}

}  // namespace
}  // namespace content
