// Video player behaviour around the timing: loop-point handlers, stopping, sources,
// notifications, per-track audio and pictures written into the target texture.

#include <functional>
#include <memory>
#include <vector>

#include "media_fixture.h"

namespace engine::testing {
namespace {

// 3 frames at 30 fps: the first pass ends 9 frames after play, each later one 6 frames on.
constexpr int kFirstPass = 9;
// Three frames at 30 per second last 0.1 s, which is 6 engine frames of 1/60 s. The first pass
// takes 3 more.
constexpr int kPass = 6;

// [SECTION] Loop-point handlers

TEST_F(MediaTest, LoopPointHandlersRunInAttachOrderUntilDetached) {
  VideoPlayer& player = player_for(clip("short", 3), /*looping=*/true);
  std::vector<std::string> calls;
  // The returned id is the handle for detaching this handler later. The second handler's id is not
  // kept, as it stays attached to the end.
  const int first = player.add_loop_point_handler([&](VideoPlayer&) { calls.push_back("a"); });
  player.add_loop_point_handler([&](VideoPlayer&) { calls.push_back("b"); });
  player.play();

  frames(kFirstPass);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  player.remove_loop_point_handler(first);
  player.remove_loop_point_handler(999);  // unknown ids are ignored
  frames(kPass);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(MediaTest, HandlerCanDetachItselfAndOthersDuringTheNotification) {
  VideoPlayer& player = player_for(clip("short", 3), /*looping=*/true);
  std::vector<std::string> calls;
  // Both ids are known only once their handlers are attached, so the first handler captures them
  // by reference and reads them when it runs.
  int self_id = 0;
  int later_id = 0;
  self_id = player.add_loop_point_handler([&](VideoPlayer& p) {
    calls.push_back("once");
    // The handler detaches itself while it is running and then still uses its captures, so the
    // player must keep the function alive until it returns.
    p.remove_loop_point_handler(self_id);
    p.remove_loop_point_handler(later_id);
    p.add_loop_point_handler([&](VideoPlayer&) { calls.push_back("added"); });
  });
  later_id = player.add_loop_point_handler([&](VideoPlayer&) { calls.push_back("later"); });
  player.add_loop_point_handler([&](VideoPlayer&) { calls.push_back("last"); });
  player.play();

  frames(kFirstPass);
  // A detached handler is skipped even though it was attached when the notification began, while
  // "last", attached after it, still gets its turn.
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "last"}));  // "added" waits for next pass
  frames(kPass);
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "last", "last", "added"}));
}

TEST_F(MediaTest, HandlerThatDestroysPlayersEndsTheirNotificationsSafely) {
  VideoPlayer& first = player_for(clip("short", 3), /*looping=*/true);
  VideoPlayer& second = player_for(clip("short", 3), /*looping=*/true);
  int second_calls = 0;
  int after_destroy = 0;
  first.add_loop_point_handler([&](VideoPlayer& p) {
    second.game_object().destroy();  // registered after this one: skipped this phase
    // The player goes away in the middle of its own notification, so its second handler must not
    // run and the loop over the handlers must not touch what was destroyed.
    p.game_object().destroy();
  });
  first.add_loop_point_handler([&](VideoPlayer&) { ++after_destroy; });
  second.add_loop_point_handler([&](VideoPlayer&) { ++second_calls; });
  first.play();
  second.play();

  // Long enough for a second pass, so a player that had lived on would have been heard from again.
  frames(kFirstPass + kPass);
  EXPECT_EQ(after_destroy, 0);
  EXPECT_EQ(second_calls, 0);
  EXPECT_TRUE(engine.media().video_players().empty());
}

// [SECTION] Stopping

TEST_F(MediaTest, StopResetsTheFrameAndNotifiesOnlyAPlayingPlayer) {
  VideoPlayer& player = player_for(clip("intro", 60));
  // Stopping before the first play, and again after the real stop, must add no event: the expected
  // list holds a single "stop".
  player.stop();
  player.play();
  frames(10);
  player.stop();
  player.stop();
  EXPECT_FALSE(player.is_playing());
  EXPECT_EQ(player.frame(), -1);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"play:intro", "stop"}));
}

// One way of making a player unable to run; the name labels a failure through SCOPED_TRACE.
struct StopCase {
  const char* name;
  std::function<void(VideoPlayer&)> act;
};

TEST_F(MediaTest, PlayerStopsWhenItCanNoLongerRun) {
  const StopCase cases[] = {
      {"component disabled", [](VideoPlayer& p) { p.set_enabled(false); }},
      {"object deactivated", [](VideoPlayer& p) { p.game_object().set_active(false); }},
      {"parent deactivated", [](VideoPlayer& p) { p.game_object().parent()->set_active(false); }},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder is shared by all the cases. Players of earlier cases still exist in the engine
    // but are stopped, so they add nothing to the cleared list.
    recorder.events.clear();
    // Each player gets a parent of its own because one of the cases deactivates the parent instead
    // of the player's object.
    GameObject& parent = engine.create_object("screen");
    auto& player = engine.create_object("video", &parent).add_component<VideoPlayer>();
    player.clip = clip("intro", 60);
    player.play();
    frames(5);
    c.act(player);
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(player.frame(), -1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"play:intro", "stop"}));
    // The clip lasts 2 s, or 120 engine frames, so 200 frames would carry it past its end if it
    // were still being advanced.
    frames(200);  // no longer advanced: no loop point, no restart
    EXPECT_FALSE(player.is_playing());
  }
}

TEST_F(MediaTest, PlayOnAwakePlaysEachTimeThePlayerIsEnabled) {
  GameObject& object = engine.create_object("intro");
  // Kept inactive while the player is set up, so that the clip and the flag are in place before it
  // is first enabled.
  object.set_active(false);
  auto& player = object.add_component<VideoPlayer>();
  player.clip = clip("intro", 60);
  player.play_on_awake = true;

  object.set_active(true);
  EXPECT_TRUE(player.is_playing());
  object.set_active(false);
  object.set_active(true);
  EXPECT_TRUE(player.is_playing());
  // The "stop" in the middle comes from the deactivation, and the second activation starts the
  // clip anew.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"play:intro", "stop", "play:intro"}));
}

// [SECTION] Sources and misuse

TEST_F(MediaTest, PlayWithoutASourceLogsAndDoesNothing) {
  VideoPlayer& by_clip = player_for(nullptr);
  by_clip.play();
  VideoPlayer& by_url = player_for(nullptr);
  by_url.source = VideoSource::Url;
  by_url.play();

  EXPECT_FALSE(by_clip.is_playing());
  EXPECT_FALSE(by_url.is_playing());
  EXPECT_EQ(by_clip.length(), 0);
  EXPECT_EQ(log_lines_containing("no clip to play"), 1);
  EXPECT_EQ(log_lines_containing("no url to play"), 1);
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(MediaTest, PlayOnADisabledPlayerDoesNothing) {
  VideoPlayer& player = player_for(clip("intro", 60));
  player.set_enabled(false);
  player.play();
  EXPECT_FALSE(player.is_playing());
  EXPECT_TRUE(recorder.events.empty());
}

TEST(VideoPlayerWithoutBackend, PlaysOnTheEnginesNullDecoderWhichSaysWhyNoFrameComes) {
  std::vector<std::string> lines;
  Engine engine{Platform{}};
  engine.logger().add_listener([&](std::string_view line) { lines.emplace_back(line); });
  auto& player = engine.create_object("player").add_component<VideoPlayer>();
  player.clip = std::make_shared<VideoClip>(VideoClip{"intro", 30, 60, {}});
  player.play();
  for (int i = 0; i < 10; ++i) engine.step();
  EXPECT_EQ(player.frame(), -1);
  // The length is worked out from the clip, 60 frames at 30 per second, and needs no decoder.
  EXPECT_DOUBLE_EQ(player.length(), 2.0);
  // Ten frames went by but the reason is logged once, not once a frame.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("clip 'intro': this build has no video decoder"), std::string::npos);
}

TEST_F(MediaTest, ClipLengthIsKnownBeforePlay) {
  EXPECT_DOUBLE_EQ(player_for(clip("intro", 60)).length(), 2.0);
  EXPECT_EQ(player_for(nullptr).length(), 0);
}

// [SECTION] Per-track audio

TEST_F(MediaTest, DirectAudioSettingsArePerTrackWithUnmutedFullVolumeDefaults) {
  VideoPlayer& player = player_for(clip("intro", 60));
  player.set_direct_audio_mute(0, true);
  player.set_direct_audio_volume(1, 0.25f);
  player.set_direct_audio_volume(2, 7.0f);
  // A negative track has nowhere to store its setting, so it is logged and the other tracks keep
  // theirs.
  player.set_direct_audio_mute(-1, true);

  EXPECT_TRUE(player.direct_audio_mute(0));
  // Setting one property of a track leaves its other one at the default: track 1 has only a volume
  // set and is not muted, and track 0 is muted at full volume.
  EXPECT_FALSE(player.direct_audio_mute(1));
  EXPECT_FLOAT_EQ(player.direct_audio_volume(0), 1.0f);
  EXPECT_FLOAT_EQ(player.direct_audio_volume(1), 0.25f);
  EXPECT_FLOAT_EQ(player.direct_audio_volume(2), 1.0f);  // clamped
  EXPECT_EQ(log_lines_containing("no audio track -1"), 1);
}

// [SECTION] Pictures

// A decoding backend that paints every pixel of a 2×2 picture with the frame index.
class PaintingStream final : public VideoStream {
 public:
  void advance(double delta) override {
    elapsed_ += delta;
    // Counts whole sixtieths of a second from zero: one step of 1/60 s gives frame 0, two give
    // frame 1. The small addend keeps a sum just below a whole number from being cut down to the
    // frame before.
    frame_ = static_cast<long>(elapsed_ * 60 + 1e-9) - 1;
    // Two by two pixels of four bytes each. The frame index is cut to a byte, so it would wrap
    // after 255; these tests stay at the first few frames.
    pixels_.assign(16, static_cast<std::uint8_t>(frame_));
    picture_ = rgba_picture(2, 2, pixels_.data());  // no keep: valid until the next advance
  }
  void restart() override {
    elapsed_ = 0;
    // The old pixels stay in memory, but picture() returns null until the next advance because the
    // frame is negative again.
    frame_ = -1;
  }
  void set_looping(bool) override {}
  long frame() const override { return frame_; }
  double length() const override { return 10; }
  double frame_rate() const override { return 60; }
  // The stream does not end by itself, so no loop point disturbs the picture tests.
  bool reached_end() const override { return false; }
  const VideoPicture* picture() const override { return frame_ >= 0 ? &picture_ : nullptr; }

 private:
  double elapsed_ = 0;
  long frame_ = -1;
  std::vector<std::uint8_t> pixels_;
  VideoPicture picture_;
};

class PaintingBackend final : public VideoBackend {
 public:
  std::unique_ptr<VideoStream> open(const VideoClip&) override {
    return std::make_unique<PaintingStream>();
  }
  std::unique_ptr<VideoStream> open_url(std::string_view) override {
    return std::make_unique<PaintingStream>();
  }
};

// Goes through a release and back. The pixel value tells which frame the texture holds: 1 after
// two steps, 2 after the third.
TEST(RenderTexture, ReleaseFreesThePictureAndTheTextureTakesTheNextOne) {
  Platform platform;
  platform.video = std::make_unique<PaintingBackend>();
  Engine engine{std::move(platform)};
  auto& player = engine.create_object("player").add_component<VideoPlayer>();
  player.clip = std::make_shared<VideoClip>(VideoClip{"intro", 60, 600, {}});
  player.target_texture = std::make_shared<RenderTexture>(1080, 1920);
  RenderTexture& texture = *player.target_texture;
  EXPECT_EQ(texture.picture(), nullptr);

  player.play();
  engine.step();
  engine.step();
  ASSERT_NE(texture.picture(), nullptr);
  EXPECT_EQ(texture.picture()->planes[0][0], 1);
  EXPECT_EQ(texture.picture_width(), 2);
  ASSERT_NE(player.picture(), nullptr);
  EXPECT_EQ(player.picture()->planes[0][0], 1);

  texture.release();
  EXPECT_TRUE(texture.released());
  EXPECT_EQ(texture.picture(), nullptr);
  EXPECT_EQ(texture.release_count(), 1);
  // The texture keeps its own size through the release; that size is separate from the width of
  // the picture in it, which is 2 here.
  EXPECT_EQ(texture.width(), 1080);

  engine.step();
  EXPECT_FALSE(texture.released());
  EXPECT_EQ(texture.picture()->planes[0][0], 2);
  texture.release();
  EXPECT_EQ(texture.release_count(), 2);
}

TEST(RenderTexture, APictureNobodyKeepsIsCopiedSoTheStreamMovingOnDoesNotChangeIt) {
  Platform platform;
  platform.video = std::make_unique<PaintingBackend>();
  Engine engine{std::move(platform)};
  auto& player = engine.create_object("player").add_component<VideoPlayer>();
  player.clip = std::make_shared<VideoClip>(VideoClip{"intro", 60, 600, {}});
  player.target_texture = std::make_shared<RenderTexture>(1080, 1920);

  player.play();
  engine.step();
  engine.step();
  // Noted while frame 1 is showing, to tell later that the player itself has moved on to having no
  // picture.
  const std::uint64_t serial = player.picture_serial();
  player.stop();
  player.clip = nullptr;
  engine.step();  // the source went: the stream and its pixels are gone
  EXPECT_NE(player.picture_serial(), serial);
  EXPECT_EQ(player.picture(), nullptr);
  ASSERT_NE(player.target_texture->picture(), nullptr);
  // The stream that owned the pixels is gone, so frame 1 can only still be readable from the
  // texture's own copy.
  EXPECT_EQ(player.target_texture->picture()->planes[0][0], 1);
}

// A 4×2 YUV 4:2:0 picture in rows wider than the picture, as decoders lay them out.
VideoPicture padded_yuv_picture(std::shared_ptr<std::vector<std::uint8_t>> memory) {
  // The Y plane takes two rows of 8 bytes, at offsets 0 to 15. The two colour planes are one row
  // of 4 bytes each, at 16 and 20, with 2 bytes in use.
  memory->assign(8 * 2 + 4 * 1 + 4 * 1, 0);
  for (int i = 0; i < 8 * 2; ++i) (*memory)[i] = static_cast<std::uint8_t>(i);
  (*memory)[16] = 100;
  (*memory)[20] = 200;
  VideoPicture picture;
  picture.format = PictureFormat::Yuv420;
  picture.width = 4;
  picture.height = 2;
  // Raw pointers into the vector, taken after it has its final size because resizing could move
  // the bytes. The shared pointer in keep is what holds them alive.
  picture.planes = {memory->data(), memory->data() + 16, memory->data() + 20};
  picture.strides = {8, 4, 4};
  picture.keep = memory;
  return picture;
}

TEST(RenderTexture, RefersToAKeptPictureAndHoldsItsMemoryAlive) {
  auto memory = std::make_shared<std::vector<std::uint8_t>>();
  // A weak pointer does not keep the memory alive, so it can show when the last owner has let go.
  const std::weak_ptr<std::vector<std::uint8_t>> watch = memory;
  RenderTexture texture(1080, 1920);
  texture.write(padded_yuv_picture(memory));
  const std::uint8_t* y_plane = memory->data();
  memory.reset();  // the decoder lets go; the texture still shows the picture

  ASSERT_NE(texture.picture(), nullptr);
  EXPECT_EQ(texture.picture()->planes[0], y_plane);  // no copy
  EXPECT_EQ(texture.picture()->format, PictureFormat::Yuv420);
  EXPECT_EQ(texture.picture()->planes[2][0], 200);
  EXPECT_FALSE(watch.expired());
  texture.release();
  EXPECT_TRUE(watch.expired());
}

TEST(VideoPicture, PlanesAreCheckedAgainstTheSizeAndCopiesArePacked) {
  auto memory = std::make_shared<std::vector<std::uint8_t>>();
  const VideoPicture good = padded_yuv_picture(memory);
  EXPECT_TRUE(good.valid());
  EXPECT_EQ(good.plane_width(1), 2);
  EXPECT_EQ(good.plane_height(2), 1);

  VideoPicture short_stride = good;
  // The colour planes are 2 bytes wide, so a row step of 1 would make rows overlap. Each of the
  // three bad pictures breaks one rule and leaves the rest as in the good one.
  short_stride.strides[1] = 1;
  VideoPicture missing_plane = good;
  missing_plane.planes[2] = nullptr;
  VideoPicture no_size = good;
  no_size.height = 0;
  for (const VideoPicture* bad : {&short_stride, &missing_plane, &no_size}) {
    EXPECT_FALSE(bad->valid());
    RenderTexture texture(8, 8);
    texture.write(*bad);
    EXPECT_EQ(texture.picture(), nullptr);
    // Copying a picture that fails the check gives another invalid picture, so callers have to
    // test the result.
    EXPECT_FALSE(own_copy(*bad).valid());
  }

  const VideoPicture copy = own_copy(good);
  ASSERT_TRUE(copy.valid());
  // The row step shrinks from 8 to 4, the width of the picture, so byte 4 of the copy is byte 8 of
  // the source.
  EXPECT_EQ(copy.strides[0], 4);
  EXPECT_EQ(copy.planes[0][4], 8);  // the second row, without the padding
  EXPECT_EQ(copy.planes[1][0], 100);
  EXPECT_EQ(copy.planes[2][0], 200);
  EXPECT_NE(copy.planes[0], good.planes[0]);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// [SECTION] Prerolling

// Counts the streams a backend opened and which of them are still alive.
class CountingBackend final : public VideoBackend {
 public:
  int opened = 0;
  // Shared with every stream so that each can lower the count as it is destroyed, whichever of
  // stream and backend goes first.
  std::shared_ptr<int> alive = std::make_shared<int>(0);

  std::unique_ptr<VideoStream> open(const VideoClip& clip) override { return track(clip); }
  std::unique_ptr<VideoStream> open_url(std::string_view) override {
    // Whatever the address, a one-second clip stands in for it, so it goes through the same
    // counting as a clip.
    return track({"url", 30, 30, {}});
  }

 private:
  // Passes the playback calls on to a headless stream. Its constructor and destructor keep the
  // count of living streams, and it offers no picture.
  class Stream final : public VideoStream {
   public:
    Stream(std::unique_ptr<VideoStream> inner, std::shared_ptr<int> alive)
        : inner_(std::move(inner)), alive_(std::move(alive)) {
      ++*alive_;
    }
    ~Stream() override { --*alive_; }
    void advance(double delta) override { inner_->advance(delta); }
    void restart() override { inner_->restart(); }
    void set_looping(bool looping) override { inner_->set_looping(looping); }
    long frame() const override { return inner_->frame(); }
    double length() const override { return inner_->length(); }
    double frame_rate() const override { return inner_->frame_rate(); }
    bool reached_end() const override { return inner_->reached_end(); }
    const VideoPicture* picture() const override { return nullptr; }

   private:
    std::unique_ptr<VideoStream> inner_;
    std::shared_ptr<int> alive_;
  };

  std::unique_ptr<VideoStream> track(const VideoClip& clip) {
    ++opened;
    return std::make_unique<Stream>(headless_->open(clip), alive);
  }
  std::unique_ptr<VideoBackend> headless_ = common::make_timed_video_backend();
};

TEST(VideoPreroll, ASourceAssignedBeforePlayIsOpenedInTheNextMediaPhaseEvenWhileDisabled) {
  Platform platform;
  platform.video = std::make_unique<CountingBackend>();
  // Taken before the platform is moved into the engine. The move hands over the pointer, not the
  // object, so the reference holds as long as the engine keeps the backend.
  auto& backend = static_cast<CountingBackend&>(*platform.video);
  Engine engine{std::move(platform)};
  auto& slot = engine.create_object("slot");
  auto& player = slot.add_component<VideoPlayer>();
  engine.step();
  slot.set_active(false);  // a woken slot, inactive as the clip is assigned

  player.clip = std::make_shared<VideoClip>(VideoClip{"idle", 30, 90, {}});
  // Assigning the clip opens nothing by itself; that waits for the next step.
  EXPECT_EQ(backend.opened, 0);
  engine.step();
  EXPECT_EQ(backend.opened, 1);
  EXPECT_EQ(*backend.alive, 1);

  slot.set_active(true);
  player.play();  // plays the prerolled stream
  engine.step();
  engine.step();
  engine.step();
  // Still one stream after activating, playing and three steps, so play() took over the one opened
  // while the slot was inactive.
  EXPECT_EQ(backend.opened, 1);
  EXPECT_GE(player.frame(), 0);

  player.stop();  // rewound for the next play, not closed
  EXPECT_EQ(player.frame(), -1);
  player.play();
  // Playing again after a stop goes on with the same stream, as the count has not moved.
  EXPECT_EQ(backend.opened, 1);

  player.stop();
  player.clip = nullptr;  // the game empties the slot: the stream goes
  engine.step();
  EXPECT_EQ(*backend.alive, 0);

  player.clip = std::make_shared<VideoClip>(VideoClip{"next", 30, 90, {}});
  engine.step();
  // The emptied slot had closed its stream, so a new clip needs a second one to be opened.
  EXPECT_EQ(backend.opened, 2);
  engine.destroy(slot);
  engine.step();
  // Destroying the object closes the stream as well, though this one was opened ahead and never
  // played.
  EXPECT_EQ(*backend.alive, 0);
}

}  // namespace
}  // namespace engine::testing
