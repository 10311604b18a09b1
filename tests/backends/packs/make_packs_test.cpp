// make-packs from a tiny content folder: the packs it writes are fetched by the delivery
// service as published, one changed byte makes an archive Corrupt, level 1's media land at
// the game's file locations, and a content folder that falls short is said in full with
// nothing written.

#include "tools/packs/make_packs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backends/desktop/packs/pack_catalog.h"
#include "backends/packs/delivery_fixture.h"
#include "backends/packs/game_packs.h"
#include "game/content/media_names.h"
#include "game/content/synthetic_content.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;

class MakePacksTest : public DeliveryFixture {
 protected:
  fs::path content = temp.path() / "content";
  fs::path out = temp.path() / "out";

  void make_content(const std::vector<int>& levels) { write_game_content(content, levels); }

  Result<void> make(const std::vector<int>& levels) {
    tools::MakePacksOptions options;
    options.content = content;
    options.out = out;
    options.levels = levels;
    return tools::make_packs(options);
  }
};

TEST_F(MakePacksTest, ItsPacksAreFetchedAsPublishedAndAChangedByteIsRefused) {
  make_content({2, 3, 20});
  auto made = make({2, 3, 20});
  ASSERT_TRUE(made.ok()) << made.failure().message;

  auto catalog = parse_catalog(read_file(out / "catalog.json"));
  ASSERT_TRUE(catalog.ok()) << catalog.failure().message;
  ASSERT_EQ(catalog->packs.size(), 3u);
  EXPECT_EQ(catalog->find("set2")->file, "set2.zip");
  EXPECT_TRUE(catalog->find("set2")->unpacked_size.has_value());

  // One byte changed inside set3's archive, same size: only the digest tells.
  std::string set3 = read_file(out / "set3.zip");
  set3[set3.size() / 2] = static_cast<char>(set3[set3.size() / 2] ^ 0x01);
  write_file(out / "set3.zip", set3);

  open_delivery(out.string());
  for (int level : {2, 20}) {
    const std::string name = game::media_names::pack_name(level);
    SCOPED_TRACE(name);
    auto request = fetch(name);
    ASSERT_EQ(request->error(), PackError::None) << all_lines();
    auto expected = game::synthetic_pack(name);
    auto pack = request->pack();
    for (const auto& clip : expected->videos) {
      auto given = pack->load_video(clip.name);
      ASSERT_NE(given, nullptr) << clip.name;
      EXPECT_EQ(given->frame_count, clip.frame_count);
      EXPECT_EQ(given->frame_rate, clip.frame_rate);
      EXPECT_EQ(read_file(given->source), clip.name);
    }
    for (const auto& picture : expected->sprites) {
      auto given = pack->load_sprite(picture.name);
      ASSERT_NE(given, nullptr) << picture.name;
      EXPECT_EQ(given->width, picture.width);
    }
    for (const auto& sound : expected->audio) {
      auto given = pack->load_audio(sound.name);
      ASSERT_NE(given, nullptr) << sound.name;
      EXPECT_EQ(given->length, sound.length);
    }
  }
  ASSERT_NE(delivery->retrieve("set20")->pack()->load_video(
                std::string(game::media_names::kTailEndVideo)),
            nullptr);

  EXPECT_EQ(fetch("set3")->error(), PackError::Corrupt);
  EXPECT_TRUE(logged("set3.zip: its SHA-256 is")) << all_lines();
}

TEST_F(MakePacksTest, LevelOnesClipsAreAtTheGamesFileLocations) {
  make_content({2});
  ASSERT_TRUE(make({2}).ok());
  for (int part = 1; part <= 3; ++part)
    for (auto slot : game::media_names::kSlots) {
      const std::string shipped = game::media_names::level1_file(1, part, slot);
      if (!game::synthetic_file(shipped)) continue;
      EXPECT_EQ(read_file(out / "media" / shipped),
                game::media_names::video_prefix(1, part) + std::string(slot))
          << shipped;
    }
}

TEST_F(MakePacksTest, AContentFolderThatFallsShortIsSaidInFullAndNothingIsWritten) {
  make_content({2});
  fs::remove(content / "level2" / "LevelAudio2.ogg");
  fs::remove(content / "level2" / "Level2Part3right.png");
  auto made = make({2});
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.failure().code, PackError::NotFound);
  EXPECT_NE(made.failure().message.find("lacks 2 files"), std::string::npos)
      << made.failure().message;
  EXPECT_NE(made.failure().message.find("level2/LevelAudio2.*"), std::string::npos);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace engine::test_packs
