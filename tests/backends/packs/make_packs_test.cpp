// make-packs from the tiny sample's media: the packs it writes are fetched by the delivery
// service as published with each record probed from its file, one changed byte makes an
// archive Corrupt, level 1's media land at the game's file locations, a clip at another
// frame rate is recorded at its own, and a content folder that falls short or holds a file
// that is no media is said in full with nothing written.

#include "tools/packs/make_packs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/desktop/packs/catalog_signature.h"
#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/sha256.h"
#include "backends/packs/delivery_fixture.h"
#include "game/content/media_catalogue.h"
#include "game/content/media_names.h"
#include "tools/content/media_probe.h"
#include "tools/content/pack_source_check.h"
#include "tools/content/sample_media.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;

// The sample the fixture content.tiny_sample_made makes (64×112 at 5 fps); nothing here
// changes it.
const fs::path kSample = GLIMMERFEN_TINY_SAMPLE;
// The rate of each clip copied unchanged from the sample; recorded rates and picture counts are
// compared with it, so it has to agree with how the sample was made.
constexpr int kSampleFps = 5;

// Searches the catalogue from the start and returns a reference into it, not a copy. An unknown
// name throws, so a misspelt asset ends the test with its name in the message.
const game::MediaAsset& asset_named(const std::string& name) {
  for (const auto& asset : game::media_catalogue())
    if (asset.name == name) return asset;
  throw std::invalid_argument("no asset " + name);
}

class MakePacksTest : public DeliveryFixture {
 protected:
  fs::path content = temp.path() / "content";
  fs::path out = temp.path() / "out";

  // A copy of the sample's level 1 and of `levels`, to change at will.
  void make_content(const std::vector<int>& levels) {
    std::vector<int> copied = levels;
    // Level 1 is added because make_packs reads it whatever levels are asked for. Callers leave 1
    // out of `levels`: a second copy would meet files that exist, and fs::copy throws on those
    // without an overwrite option.
    copied.push_back(1);
    for (int level : copied) {
      const std::string folder = "level" + std::to_string(level);
      // ASSERT macros return from the function they stand in, which is why this helper returns
      // void.
      ASSERT_TRUE(fs::is_directory(kSample / folder)) << "no tiny sample in " << kSample;
      fs::create_directories(content / folder);
      fs::copy(kSample / folder, content / folder, fs::copy_options::recursive);
    }
  }

  // make-packs of `levels` from the content copy into `folder`.
  tools::MakePacksOptions options_for(const std::vector<int>& levels) const {
    return options_for(levels, out);
  }
  tools::MakePacksOptions options_for(const std::vector<int>& levels,
                                      const fs::path& folder) const {
    tools::MakePacksOptions options;
    options.content = content;
    options.out = folder;
    options.levels = levels;
    return options;
  }
  Result<tools::MadePacks> make(const std::vector<int>& levels) {
    return tools::make_packs(options_for(levels));
  }

  // `asset` made anew in the content copy at the sample's size, at `fps` frames and
  // `sample_rate` samples a second.
  void remake(const game::MediaAsset& asset, int fps, int sample_rate = 8000) {
    content::SampleOptions options;
    options.width = 64;
    options.height = 112;
    options.fps = fps;
    options.sample_rate = sample_rate;
    auto made = content::make_sample_asset(asset, options, content / asset.content_path);
    ASSERT_TRUE(made.ok()) << made.error().message;
  }

  SourceCatalog catalog() {
    auto parsed = parse_catalog(read_file(out / "catalog.json"));
    EXPECT_TRUE(parsed.ok()) << parsed.error().message;
    return parsed.ok() ? *parsed : SourceCatalog{};
  }
  fs::path archive_of(const std::string& pack) { return out / catalog().packs.at(pack).file; }
};

TEST_F(MakePacksTest, ItsPacksAreFetchedAsPublishedAndAChangedByteIsRefused) {
  make_content({2, 3, 20});
  auto made = make({2, 3, 20});
  ASSERT_TRUE(made.ok()) << made.error().message;

  auto catalog = parse_catalog(read_file(out / "catalog.json"));
  ASSERT_TRUE(catalog.ok()) << catalog.error().message;
  ASSERT_EQ(catalog->packs.size(), 3u);
  // Named by its content, so that a new version never replaces a file a catalog names.
  EXPECT_EQ(catalog->find("set2")->file,
            "set2-" + catalog->find("set2")->sha256.substr(0, 16) + ".zip");
  EXPECT_TRUE(catalog->find("set2")->unpacked_size.has_value());

  // One byte changed inside set3's archive, same size: only the digest tells.
  std::string set3 = read_file(archive_of("set3"));
  set3[set3.size() / 2] = static_cast<char>(set3[set3.size() / 2] ^ 0x01);
  write_file(archive_of("set3"), set3);

  open_delivery(out.string());
  for (int level : {2, 20}) {
    const std::string name = game::media_names::pack_name(level);
    SCOPED_TRACE(name);
    auto request = fetch(name);
    ASSERT_EQ(request->error(), PackError::None) << all_lines();
    auto pack = request->pack();
    int assets = 0;
    for (const auto& asset : game::level_media(level)) {
      if (asset.home != game::MediaHome::Pack) continue;
      ++assets;
      const fs::path file = content / asset.content_path;
      const auto probe = content::probe_media(file);
      switch (asset.kind) {
        case game::MediaKind::Video: {
          auto given = pack->load_video(asset.name);
          ASSERT_NE(given, nullptr) << asset.name;
          EXPECT_EQ(given->frame_rate, kSampleFps) << asset.name;
          EXPECT_EQ(given->frame_count, content::frame_count(asset, kSampleFps)) << asset.name;
          EXPECT_EQ(read_file(given->source), read_file(file)) << asset.name;
          break;
        }
        case game::MediaKind::Picture: {
          auto given = pack->load_sprite(asset.name);
          ASSERT_NE(given, nullptr) << asset.name;
          EXPECT_EQ(given->width, probe.width) << asset.name;
          EXPECT_EQ(given->height, probe.height) << asset.name;
          EXPECT_NE(given->width, game::kButtonPictureSize) << asset.name;
          break;
        }
        case game::MediaKind::Audio: {
          auto given = pack->load_audio(asset.name);
          ASSERT_NE(given, nullptr) << asset.name;
          EXPECT_EQ(given->length, probe.audio_length) << asset.name;
          EXPECT_NEAR(given->length, asset.length, 0.1) << asset.name;
          break;
        }
      }
    }
    EXPECT_GT(assets, 0);
  }
  ASSERT_NE(delivery->retrieve("set20")->pack()->load_video(
                std::string(game::media_names::kTailEndVideo)),
            nullptr);

  EXPECT_EQ(fetch("set3")->error(), PackError::Corrupt);
  EXPECT_TRUE(logged(catalog->find("set3")->file + ": its SHA-256 is")) << all_lines();
}

TEST_F(MakePacksTest, LevelOnesClipsAreAtTheGamesFileLocations) {
  make_content({2});
  ASSERT_TRUE(make({2}).ok());
  int clips = 0;
  for (const auto& asset : game::level_media(1)) {
    if (asset.home != game::MediaHome::ShippedFile) continue;
    ++clips;
    // rfind with position 0 looks only at the start of the string, so a result of 0 means "begins
    // with". A clip of part 2 has to begin with "videos/level1/part2/".
    EXPECT_EQ(asset.shipped_path.rfind("videos/level1/part" + std::to_string(asset.part) + "/", 0),
              0u)
        << asset.shipped_path;
    EXPECT_EQ(read_file(out / "media" / asset.shipped_path),
              read_file(content / asset.content_path))
        << asset.shipped_path;
  }
  // A fixed count, so a clip that drops out of the catalogue or changes its home is noticed, where
  // the loop alone would just check fewer.
  EXPECT_EQ(clips, 21);
}

// The record is the file's rate and picture count, whatever rate the rest of the content has.
struct OtherRate {
  int fps;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OtherRate.
void PrintTo(const OtherRate& rate, std::ostream* out) {
  *out << rate.fps << " fps";
}

class MakePacksAtAnotherRate : public MakePacksTest,
                               public ::testing::WithParamInterface<OtherRate> {};

TEST_P(MakePacksAtAnotherRate, AClipIsRecordedAtItsOwnRate) {
  make_content({2});
  const auto& walk = asset_named("Level2Part1_walk0");
  ASSERT_NO_FATAL_FAILURE(remake(walk, GetParam().fps));
  auto made = make({2});
  ASSERT_TRUE(made.ok()) << made.error().message;

  open_delivery(out.string());
  auto request = fetch("set2");
  ASSERT_EQ(request->error(), PackError::None) << all_lines();
  auto clip = request->pack()->load_video(walk.name);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frame_rate, GetParam().fps);
  EXPECT_EQ(clip->frame_count, content::frame_count(walk, GetParam().fps));
  EXPECT_NEAR(clip->length(), walk.length, 1.0 / GetParam().fps);
  auto idle = request->pack()->load_video("Level2Part1_idelvid");
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->frame_rate, kSampleFps);
}

INSTANTIATE_TEST_SUITE_P(Rates, MakePacksAtAnotherRate,
                         ::testing::Values(OtherRate{12}, OtherRate{24}),
                         [](const auto& test) { return std::to_string(test.param.fps) + "fps"; });

// A content folder make-packs refuses: one that falls short, or holds a file of the right
// name that is no media of its kind. Every file at fault is said, with why, and nothing is
// written.
struct Refused {
  const char* name;
  void (*spoil)(const fs::path& content);
  std::vector<std::string> said;  // pieces of the message
};
void PrintTo(const Refused& refused, std::ostream* out) {
  *out << refused.name;
}

void remove_asset(const fs::path& content, const char* name) {
  fs::remove(content / asset_named(name).content_path);
}
void overwrite_asset(const fs::path& content, const char* name, const char* bytes) {
  write_file(content / asset_named(name).content_path, bytes);
}

class MakePacksRefuses : public MakePacksTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(MakePacksRefuses, AContentFolderItCannotPackIsSaidInFullAndNothingIsWritten) {
  make_content({2});
  GetParam().spoil(content);
  auto made = make({2});
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().code, PackError::NotFound);
  for (const auto& piece : GetParam().said)
    EXPECT_NE(made.error().message.find(piece), std::string::npos) << made.error().message;
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, MakePacksRefuses,
    ::testing::Values(
        Refused{"TwoFilesMissing",
                [](const fs::path& c) {
                  remove_asset(c, "LevelAudio2");
                  remove_asset(c, "Level2Part3right");
                },
                {"lacks 2 files", "level2/LevelAudio2.*"}},
        Refused{"ClipNoClip",
                [](const fs::path& c) { overwrite_asset(c, "Level2Part2_r0", "not a clip"); },
                {"cannot be read as media", "level2/Level2Part2_r0.mp4"}},
        Refused{"PictureEmpty",
                [](const fs::path& c) { overwrite_asset(c, "Level2Part1wrong", ""); },
                {"cannot be read as media", "level2/Level2Part1wrong.png"}},
        Refused{"SoundNoSound",
                [](const fs::path& c) { overwrite_asset(c, "LevelAudio2", "not a sound"); },
                {"cannot be read as media", "level2/LevelAudio2.m4a"}},
        Refused{"LevelOneClipNoClip",
                [](const fs::path& c) { overwrite_asset(c, "Level1Part1_walk0", "not a clip"); },
                {"cannot be read as media", "level1/Level1Part1_walk0.mp4"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Packs written into the content folder would make check-content take it for a pack source
// and lint the packs instead of the author's files: refused, the folder left as it was, also
// when named another way.
TEST_F(MakePacksTest, TheContentFolderItselfIsRefusedAsWhereThePacksGo) {
  make_content({2});
  for (const fs::path& into : {content, content / "level2" / ".."}) {
    SCOPED_TRACE(into.string());
    auto made = tools::make_packs(options_for({2}, into));
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().code, PackError::NotFound);
    EXPECT_NE(made.error().message.find("cannot go into the content folder"), std::string::npos)
        << made.error().message;
    EXPECT_FALSE(fs::exists(content / "catalog.json"));
    EXPECT_FALSE(fs::exists(content / "media"));
  }
}

// [SECTION] Publishing ------------------------------------------------------------------------

// Every catalog entry's archive is there, whole: what a client reading the folder needs.
void expect_consistent(const fs::path& folder) {
  auto parsed = parse_catalog(read_file(folder / "catalog.json"));
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  for (const auto& [pack, entry] : parsed->packs) {
    SCOPED_TRACE(pack);
    std::error_code ec;
    ASSERT_TRUE(fs::is_regular_file(folder / entry.file, ec)) << entry.file;
    EXPECT_EQ(fs::file_size(folder / entry.file), entry.size);
    auto digest = sha256_file(folder / entry.file);
    ASSERT_TRUE(digest.ok());
    EXPECT_EQ(*digest, entry.sha256);
  }
}

// check-content's errors on `folder` for what it publishes (level 1's media and the packs
// of `levels`; the other levels are not built here).
std::vector<std::string> check_content_errors(const fs::path& folder,
                                              const std::vector<int>& levels) {
  std::vector<std::string> errors;
  for (const auto& problem : content::check_pack_source(folder.string(), {})) {
    const bool built = problem.level <= 1 ||
                       std::find(levels.begin(), levels.end(), problem.level) != levels.end();
    if (problem.severity == content::Problem::Severity::Error && built)
      errors.push_back(problem.asset + ": " + problem.what);
  }
  return errors;
}

std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& file : files_below(folder))
    if (file.find(".tmp") != std::string::npos) found.push_back(file);
  return found;
}

TEST_F(MakePacksTest, TheSameContentGivesTheSameBytes) {
  make_content({2, 3});
  ASSERT_TRUE(make({2, 3}).ok());
  const fs::path first = temp.path() / "first";
  fs::rename(out, first);
  // Later, from files with other times and modes: nothing of that reaches the archives.
  for (const auto& file : files_below(content)) {
    fs::last_write_time(content / file, fs::file_time_type::clock::now() + std::chrono::hours(5));
    fs::permissions(content / file, fs::perms::owner_all);
  }
  ASSERT_TRUE(make({3, 2}).ok());

  EXPECT_EQ(read_file(out / "catalog.json"), read_file(first / "catalog.json"));
  for (const auto& [pack, entry] : catalog().packs) {
    SCOPED_TRACE(pack);
    EXPECT_EQ(read_file(out / entry.file), read_file(first / entry.file));
  }
}

TEST_F(MakePacksTest, SomeLevelsAreMergedIntoTheCatalogAndTheChangeIsReported) {
  make_content({2, 3});
  ASSERT_TRUE(make({2, 3}).ok());
  const SourceCatalog before = catalog();

  // The same again: nothing changes.
  auto again = make({3});
  ASSERT_TRUE(again.ok()) << again.error().message;
  ASSERT_EQ(again->changes.size(), 1u);
  EXPECT_EQ(again->changes[0].kind, tools::PackChange::Kind::Same);
  EXPECT_EQ(catalog().packs, before.packs);

  // One clip of set3 made anew at another rate.
  const auto& clip = asset_named("Level3Part2_r0");
  ASSERT_NO_FATAL_FAILURE(remake(clip, 10));
  auto made = make({3});
  ASSERT_TRUE(made.ok()) << made.error().message;

  const SourceCatalog after = catalog();
  EXPECT_EQ(after.packs.size(), 2u);
  EXPECT_EQ(after.packs.at("set2"), before.packs.at("set2"));
  EXPECT_NE(after.packs.at("set3").sha256, before.packs.at("set3").sha256);
  ASSERT_EQ(made->changes.size(), 1u);
  const auto& change = made->changes[0];
  EXPECT_EQ(change.kind, tools::PackChange::Kind::Changed);
  EXPECT_EQ(change.changed,
            (std::vector<std::string>{"manifest.json", "video/Level3Part2_r0.mp4"}));
  EXPECT_TRUE(change.added.empty());
  const std::string report = tools::change_report(made->changes);
  EXPECT_NE(report.find("set3: changed, 2 files changed (manifest.json, video/Level3Part2_r0.mp4)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(before.packs.at("set3").sha256.substr(0, 16) + " -> " +
                        after.packs.at("set3").sha256.substr(0, 16)),
            std::string::npos)
      << report;

  // The replaced archive stays one publish for clients that read the old catalog; then goes.
  EXPECT_TRUE(fs::exists(out / before.packs.at("set3").file));
  EXPECT_TRUE(made->removed.empty());
  ASSERT_NO_FATAL_FAILURE(remake(clip, 12));
  auto third = make({3});
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third->removed, std::vector<std::string>{before.packs.at("set3").file});
  EXPECT_TRUE(fs::exists(out / after.packs.at("set3").file));
  expect_consistent(out);
}

TEST_F(MakePacksTest, ADiffWritesNothingAndPruneKeepsOnlyWhatTheCatalogNames) {
  make_content({2});
  ASSERT_TRUE(make({2}).ok());
  const auto published = files_below(out);
  const auto& sound = asset_named("LevelAudio2");
  ASSERT_NO_FATAL_FAILURE(remake(sound, kSampleFps, 16000));

  tools::MakePacksOptions diff = options_for({2});
  diff.dry_run = true;
  auto seen = tools::make_packs(diff);
  ASSERT_TRUE(seen.ok()) << seen.error().message;
  ASSERT_EQ(seen->changes.size(), 1u);
  EXPECT_EQ(seen->changes[0].kind, tools::PackChange::Kind::Changed);
  EXPECT_NE(std::find(seen->changes[0].changed.begin(), seen->changes[0].changed.end(),
                      "audio/" + fs::path(sound.content_path).filename().string()),
            seen->changes[0].changed.end());
  EXPECT_EQ(files_below(out), published);

  const std::string old_file = catalog().packs.at("set2").file;
  tools::MakePacksOptions prune = diff;
  prune.dry_run = false;
  prune.prune = true;
  auto pruned = tools::make_packs(prune);
  ASSERT_TRUE(pruned.ok());
  EXPECT_EQ(pruned->removed, std::vector<std::string>{old_file});
  expect_consistent(out);
}

TEST_F(MakePacksTest, ACatalogThatCannotBeReadIsNotWrittenOver) {
  make_content({2});
  fs::create_directories(out);
  write_file(out / "catalog.json", "{\"format\": 1, \"packs\": ");
  auto made = make({2});
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().code, PackError::Corrupt);
  EXPECT_EQ(read_file(out / "catalog.json"), "{\"format\": 1, \"packs\": ");
}

// A publish killed at any step leaves a folder whose catalog names only whole archives;
// the next run removes what it left and publishes.
TEST_F(MakePacksTest, APublishKilledAtAnyStepLeavesAWholeSource) {
  make_content({2, 3});
  ASSERT_TRUE(make({2, 3}).ok());
  // A version of set3 to publish over it, and the steps it goes through.
  ASSERT_NO_FATAL_FAILURE(remake(asset_named("Level3Part1_walk0"), 10));
  const fs::path rehearsal = temp.path() / "rehearsal";
  fs::copy(out, rehearsal, fs::copy_options::recursive);
  int steps = 0;
  {
    tools::MakePacksOptions options = options_for({2, 3}, rehearsal);
    options.progress = [&](double, std::string_view) { ++steps; };
    ASSERT_TRUE(tools::make_packs(options).ok());
  }
  ASSERT_GT(steps, 5);

  const SourceCatalog before = catalog();
  for (int kill_at = 1; kill_at <= steps; kill_at += std::max(1, steps / 12)) {
    SCOPED_TRACE("killed at step " + std::to_string(kill_at) + " of " + std::to_string(steps));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      tools::MakePacksOptions options = options_for({2, 3});
      int step = 0;
      options.progress = [&](double, std::string_view) {
        if (++step == kill_at) ::_exit(9);
      };
      (void)tools::make_packs(options);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    expect_consistent(out);
    if (kill_at == 1 + std::max(1, steps / 12) * 6) {
      const auto errors = check_content_errors(out, {2, 3});
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
    const SourceCatalog published = catalog();
    EXPECT_EQ(published.packs.at("set2"), before.packs.at("set2"));
    if (WEXITSTATUS(status) == 0) break;  // it ran to the end: the last step is passed
  }

  auto made = make({2, 3});
  ASSERT_TRUE(made.ok()) << made.error().message;
  expect_consistent(out);
  EXPECT_TRUE(temporaries_in(out).empty()) << temporaries_in(out).front();
  const auto errors = check_content_errors(out, {2, 3});
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(catalog().packs.at("set3").sha256, before.packs.at("set3").sha256);
}

TEST_F(MakePacksTest, ASignedCatalogVerifiesAndAnUnsignedPublishRemovesAnOldSignature) {
  make_content({2});
  const SigningKey key = new_signing_key();
  tools::MakePacksOptions options = options_for({2});
  options.signing_key = key;
  auto made = tools::make_packs(options);
  ASSERT_TRUE(made.ok()) << made.error().message;
  const std::string signature = read_file(out / "catalog.json.sig");
  EXPECT_EQ(signature.size(), 89u);  // 88 characters of base64 and a line end
  EXPECT_TRUE(verify_catalog(read_file(out / "catalog.json"), signature, {key.public_key}).ok());

  options.signing_key.reset();
  ASSERT_TRUE(tools::make_packs(options).ok());
  EXPECT_FALSE(fs::exists(out / "catalog.json.sig"));
}

}  // namespace
}  // namespace engine::test_packs
