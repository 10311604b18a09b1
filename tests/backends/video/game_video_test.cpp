// The real "Game" scene playing level 1's shipped clips through the FFmpeg backend (step by
// step, so every run shows the same frames): the idle players hand over again and again
// and no frame shows a clip slot without a picture; a clip that is missing, corrupt or cut
// short says why in the log and the game moves on to the level map.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backends/desktop/video/ffmpeg_video.h"
#include "backends/video/test_clips.h"
#include "engine/ui/raw_image.h"
#include "game/content/media_names.h"
#include "game/play_fixture.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;
using engine::testing::ClipSpec;
using engine::testing::test_clip;
using engine::testing::test_folder;

constexpr const char* kSlots[] = {"walk0",       "r0",          "w0",     "wrong2",
                                  "wroung1loop", "wroung2loop", "idelvid"};

// Level 1's shipped folder with a short clip in every slot of every part; `damage` may
// replace one file afterwards.
std::string level1_folder(const std::string& name) {
  const fs::path folder = fs::path(test_folder()) / name;
  fs::remove_all(folder);
  const std::string walk = test_clip({.name = "walk.mp4", .seconds = 1.5});
  const std::string idle = test_clip({.name = "idle.mp4", .seconds = 1.2});
  const std::string outcome = test_clip({.name = "outcome.mp4", .seconds = 3});
  for (int part = 1; part <= 3; ++part) {
    for (const char* slot : kSlots) {
      const fs::path file = folder / media_names::level1_file(1, part, slot);
      fs::create_directories(file.parent_path());
      const std::string_view role = slot;
      fs::copy_file(role == "walk0" ? walk : role == "idelvid" ? idle : outcome, file);
    }
  }
  return folder.string();
}

class GameVideoTest : public PlayTest {
 public:
  engine::desktop::FfmpegVideoBackend* backend = nullptr;

  void use_folder(const std::string& folder) {
    media_folder = folder;
    video_backend = [this] {
      engine::desktop::FfmpegVideoOptions options;
      options.wait_for_pictures = true;
      auto made = std::make_unique<engine::desktop::FfmpegVideoBackend>(options);
      backend = made.get();
      return made;
    };
  }

  // Clip slots on screen in this frame (display image enabled on an active slot) that have
  // no picture to show: neither their player's nor their render texture's.
  int blank_slots(bool own_pictures = false) const {
    int blank = 0;
    for (auto* root : {find("videocanvas/partctrl"), find("videocanvas")}) {
      if (!root) continue;
      for (std::size_t i = 0; i < root->child_count(); ++i) {
        auto& slot = root->child(i);
        auto* display = slot.get_component<engine::RawImage>();
        auto* player = slot.get_component<engine::VideoPlayer>();
        if (!display || !player || !slot.active_in_hierarchy() || !display->enabled()) continue;
        const bool texture = display->texture() && display->texture()->picture();
        // The window's renderer draws a slot's own player's picture (the slots share one
        // render texture, which during a hand-over holds the incoming player's pictures
        // while the outgoing slot is still the one on screen).
        if (own_pictures ? !player->picture() : !player->picture() && !texture) ++blank;
      }
    }
    return blank;
  }

  long log_lines_containing(std::string_view text) const {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
};

TEST_F(GameVideoTest, TheIdlePlayersHandOverWithNoFrameWithoutAPicture) {
  use_folder(level1_folder("handover"));
  launch_at(1);
  int blank_frames = 0;
  int own_blank_frames = 0;
  int frames_shown = 0;
  const double end = engine->time() + 14;
  while (engine->time() < end) {
    engine->step();
    if (blank_slots() > 0) ++blank_frames;
    if (blank_slots(true) > 0) ++own_blank_frames;
    if (player("idelvid")->picture() || player("idelvid02")->picture()) ++frames_shown;
  }
  EXPECT_GE(log_lines_containing("switching players"), 8);
  EXPECT_EQ(blank_frames, 0);
  EXPECT_EQ(own_blank_frames, 0);
  EXPECT_GT(frames_shown, 600);
  EXPECT_EQ(backend->counters().late_frames, 0u);
  // (The synthetic intro has no file; the level's clips all play.)
  for (const auto& line : lines)
    EXPECT_FALSE(line.find("partctrl") != std::string::npos &&
                 line.find("cannot play") != std::string::npos)
        << line;
}

struct DamagedClip {
  const char* what;
  void (*damage)(const fs::path& file);
  const char* error;
};

class GameVideoDamage : public GameVideoTest, public ::testing::WithParamInterface<DamagedClip> {};

TEST_P(GameVideoDamage, TheIdleClipSaysWhyAndThePlayerIsTakenToTheMap) {
  const std::string folder = level1_folder(std::string("damaged_") + GetParam().what);
  GetParam().damage(fs::path(folder) / media_names::level1_file(1, 1, "idelvid"));
  use_folder(folder);
  launch_at(1);
  ASSERT_TRUE(wait_until([&] { return log_lines_containing("back to the level map") > 0; }, 20));
  const long named = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("partctrl/idelvid'") != std::string::npos &&
           line.find(GetParam().error) != std::string::npos;
  });
  EXPECT_EQ(named, 1) << GetParam().what;
  EXPECT_EQ(blank_slots(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, GameVideoDamage,
    ::testing::Values(DamagedClip{"missing", [](const fs::path& file) { fs::remove(file); },
                                  "file not found"},
                      DamagedClip{"corrupt",
                                  [](const fs::path& file) {
                                    std::ofstream(file, std::ios::binary | std::ios::trunc)
                                        << std::string(2048, '\x33');
                                  },
                                  "cannot read the file"},
                      DamagedClip{"truncated",
                                  [](const fs::path& file) {
                                    fs::resize_file(file, 600);  // the index is cut off
                                  },
                                  "cannot read the file"},
                      DamagedClip{"too_wide",
                                  [](const fs::path& file) {
                                    fs::copy_file(test_clip({.name = "wide_idle.mp4",
                                                             .seconds = 0.2,
                                                             .frame_rate = 5,
                                                             .width = 4112,
                                                             .height = 16}),
                                                  file, fs::copy_options::overwrite_existing);
                                  },
                                  "larger than the limit of 4096x4096"},
                      DamagedClip{"oversized_moov",
                                  [](const fs::path& file) {
                                    fs::copy_file(engine::testing::clip_with_moov_of(
                                                      test_clip({.name = "idle_index_last.mp4",
                                                                 .seconds = 1.2,
                                                                 .index_first = false}),
                                                      "idle_moov_17mb.mp4", std::int64_t{17} << 20),
                                                  file, fs::copy_options::overwrite_existing);
                                  },
                                  "a header box 'moov' of 17.0 MB is larger than the limit of "
                                  "16.0 MB"}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace game::testing
