// make-content: every asset of the game's catalogue, made for real and read back with FFmpeg.

#include "tools/content/make_content.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include "content/sample_content.h"
#include "game/content/media_catalogue.h"
#include "game/content/media_names.h"
#include "game/content/synthetic_content.h"
#include "tools/content/media_probe.h"
#include "tools/content/raster.h"
#include "tools/content/sample_media.h"

namespace content {
namespace {

using game::MediaKind;
using game::MediaRole;
using testing::tiny_options;
using testing::tiny_sample;

TEST(MediaCatalogue, NamesEveryAssetTheGameAsksForOnceWithTheSyntheticLengths) {
  std::set<std::string> names;
  for (const auto& asset : game::media_catalogue()) {
    EXPECT_TRUE(names.insert(asset.name).second) << asset.name << " listed twice";
  }
  // Every clip, picture and sound of a synthetic pack is in the catalogue, at its length.
  for (int level = 2; level <= 20; ++level) {
    auto pack = game::synthetic_pack(game::media_names::pack_name(level));
    ASSERT_TRUE(pack);
    auto media = game::level_media(level);
    for (const auto& clip : pack->videos) {
      auto found =
          std::find_if(media.begin(), media.end(), [&](auto& a) { return a.name == clip.name; });
      ASSERT_NE(found, media.end()) << clip.name;
      EXPECT_EQ(found->home, game::MediaHome::Pack);
      EXPECT_NEAR(found->length, clip.length(), 1e-9) << clip.name;
    }
    for (const auto& audio : pack->audio) EXPECT_TRUE(names.count(audio.name)) << audio.name;
  }
  // Level 1's clips are files below the shipped media folder, under the game's paths.
  for (int part = 1; part <= 3; ++part) {
    for (auto slot : game::media_names::kSlots) {
      auto path = game::media_names::level1_file(1, part, slot);
      auto clip = game::synthetic_file(path);
      ASSERT_TRUE(clip) << path;
      auto media = game::level_media(1);
      auto found =
          std::find_if(media.begin(), media.end(), [&](auto& a) { return a.shipped_path == path; });
      ASSERT_NE(found, media.end()) << path;
      EXPECT_NEAR(found->length, clip->length(), 1e-9);
    }
  }
  EXPECT_TRUE(names.count("intro") && names.count("tailendvideo") && names.count("level1bg") &&
              names.count("bg20"));
}

// Packs carry three button pictures for every part; a two-choice part shows two of them.
TEST(MediaCatalogue, GivesEveryPartThreeButtonPictures) {
  auto count = [](int level, int part) {
    int pictures = 0;
    for (const auto& asset : game::level_media(level)) {
      pictures += asset.part == part && asset.kind == MediaKind::Picture;
    }
    return pictures;
  };
  EXPECT_EQ(count(1, 1), 3);
  EXPECT_EQ(count(4, 1), 3);
  EXPECT_EQ(count(7, 2), 3);
}

TEST(MakeContent, MakesEveryAssetOfTheCatalogueAndEachDecodesToItsStatedLength) {
  const auto& dir = tiny_sample();
  const auto& options = tiny_options();
  for (const auto& asset : game::media_catalogue()) {
    SCOPED_TRACE(asset.name);
    auto probe = probe_media(dir / asset.content_path, /*decode_all=*/true);
    ASSERT_TRUE(probe.opened) << probe.error;
    EXPECT_EQ(probe.error, "");
    switch (asset.kind) {
      case MediaKind::Video:
        EXPECT_EQ(probe.width, options.width);
        EXPECT_EQ(probe.height, options.height);
        EXPECT_NEAR(probe.frame_rate, options.fps, 1e-6);
        EXPECT_EQ(probe.frame_count, std::lround(asset.length * options.fps));
        EXPECT_TRUE(probe.starts_on_keyframe);
        EXPECT_TRUE(probe.has_audio && probe.audio_decodes);
        EXPECT_NEAR(probe.audio_length, asset.length, 0.15);
        break;
      case MediaKind::Audio:
        EXPECT_FALSE(probe.has_video);
        EXPECT_TRUE(probe.audio_decodes);
        EXPECT_NEAR(probe.audio_length, asset.length, 0.15);
        break;
      case MediaKind::Picture:
        EXPECT_TRUE(probe.video_decodes);
        if (asset.role == MediaRole::MapPicture) {
          EXPECT_EQ(probe.width, options.width);
          EXPECT_EQ(probe.height, options.height);
        } else {
          EXPECT_EQ(probe.width, probe.height);  // a square card
        }
        break;
    }
  }
}

TEST(MakeContent, ARerunSkipsWhatIsUpToDateAndRemakesWhatChangedKeepingTheChangedFile) {
  auto dir = std::filesystem::temp_directory_path() /
             ("glimmerfen-make-content-rerun-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  MakeOptions options;
  options.sample = tiny_options();
  options.only = {"Level3Part2_w0", "Level3Part2right", "LevelAudio3"};
  auto first = make_content(dir, options, {});
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->made, 3);
  auto second = make_content(dir, options, {});
  EXPECT_EQ(second->made, 0);
  EXPECT_EQ(second->up_to_date, 3);
  EXPECT_TRUE(second->replaced.empty());
  // A file changed behind the record's back is remade, named, and kept beside; other
  // options remake without a word.
  const auto picture = dir / "level3/Level3Part2right.png";
  std::ofstream(picture, std::ios::app) << "x";
  const auto changed_size = std::filesystem::file_size(picture);
  auto third = make_content(dir, options, {});
  EXPECT_EQ(third->made, 1);
  EXPECT_EQ(third->replaced, std::vector<std::string>{"level3/Level3Part2right.png"});
  EXPECT_EQ(std::filesystem::file_size(picture.string() + ".replaced"), changed_size);
  options.sample.fps = 4;
  auto fourth = make_content(dir, options, {});
  EXPECT_EQ(fourth->made, 1);  // the clip; the picture and the sound have no frame rate
  EXPECT_TRUE(fourth->replaced.empty());
  std::filesystem::remove_all(dir);
}

// The idle loop's last picture is its first, so a seamless hand-over shows no jump; any
// other clip ends elsewhere (its figure has crossed the frame, its bar is full).
TEST(MakeContent, TheIdleClipEndsOnThePictureItStartsWith) {
  auto first_and_last = [](const std::string& name) {
    for (const auto& asset : game::media_catalogue()) {
      if (asset.name != name) continue;
      auto made = ClipPainter::make(asset, tiny_options());
      if (!made) {
        ADD_FAILURE() << made.error().message;
        return false;
      }
      const ClipPainter painter = made.release_value();
      YuvFrame first(tiny_options().width, tiny_options().height), last = first;
      painter.draw(0, first);
      painter.draw(painter.frames() - 1, last);
      return first.y == last.y && first.u == last.u && first.v == last.v;
    }
    ADD_FAILURE() << "no clip " << name;
    return false;
  };
  EXPECT_TRUE(first_and_last("Level4Part3_idelvid"));
  EXPECT_TRUE(first_and_last("Level1Part1_idelvid"));
  EXPECT_FALSE(first_and_last("Level4Part3_r0"));
  EXPECT_FALSE(first_and_last("Level4Part3_wroung1loop"));
}

// The cards of a part are of one design: within a part each has its own stripe colour and
// emblem, and over the game the right card has every one of them, so neither tells it.
TEST(MakeContent, ChoiceCardsLooksTellNothingOfTheRightOne) {
  std::set<int> right_stripes, right_emblems;
  for (int level = 1; level <= 20; ++level) {
    for (int part = 1; part <= 3; ++part) {
      std::set<int> stripes, emblems;
      for (int button = 0; button < 3; ++button) {
        const CardLook look = card_look(level, part, button);
        stripes.insert(look.stripe);
        emblems.insert(look.emblem);
      }
      EXPECT_EQ(stripes.size(), 3u) << "level " << level << " part " << part;
      EXPECT_EQ(emblems.size(), 3u) << "level " << level << " part " << part;
      right_stripes.insert(card_look(level, part, 0).stripe);
      right_emblems.insert(card_look(level, part, 0).emblem);
    }
  }
  EXPECT_EQ(right_stripes.size(), 3u);
  EXPECT_EQ(right_emblems.size(), 3u);
}

TEST(MakeContent, RefusesOptionsItCannotMakeBeforeMakingAnything) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("glimmerfen-refused-" + std::to_string(::getpid()));
  const struct {
    const char* what;
    std::function<void(MakeOptions&)> change;
    const char* said;
  } cases[] = {
      {"an odd width", [](MakeOptions& o) { o.sample.width = 63; }, "even"},
      {"an unknown name",
       [](MakeOptions& o) {
         o.only = {"Level4Part3_r0", "NoSuchAsset"};
       },
       "no asset 'NoSuchAsset'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeOptions options;
    options.sample = tiny_options();
    c.change(options);
    auto made = make_content(dir, options, {});
    ASSERT_FALSE(made);
    EXPECT_NE(made.error().message.find(c.said), std::string::npos) << made.error().message;
    EXPECT_FALSE(std::filesystem::exists(dir / "level4/Level4Part3_r0.mp4"));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace content
