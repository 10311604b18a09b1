// The headless platform as the engine sees it: every seam filled, the options applied, the
// handles reaching the very objects the engine drives, and the recorders keeping what the
// game sent.

#include "backends/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"

namespace engine {
using namespace engine::headless;
namespace {

// Drives the headless platform from both its sides: calls go in through the `Platform` interfaces,
// as the engine makes them, while the raw pointers in `HeadlessHandles` steer the same objects and
// read back what they recorded. The platform owns the objects, so a handle is good only as long as
// the platform, or the engine it was moved into, lives. Options are given before the platform is
// made, whereas the network state can be changed through its handle at any point. Nothing
// downloads by itself: pack requests move on only as the test steps the engine, 60 steps to a
// second.
TEST(HeadlessPlatform, FillsEverySeamAndHandsOutTheSameObjects) {
  HeadlessHandles handles;
  Platform platform = make_headless_platform({}, &handles);
  EXPECT_EQ(platform.preferences.get(), handles.preferences);
  EXPECT_EQ(platform.network.get(), handles.network);
  EXPECT_EQ(platform.device.get(), handles.device);
  EXPECT_EQ(platform.application.get(), handles.application);
  EXPECT_EQ(platform.bridge.get(), handles.bridge);
  EXPECT_EQ(platform.analytics.get(), handles.analytics);
  EXPECT_EQ(platform.attribution.get(), handles.attribution);
  EXPECT_EQ(platform.push.get(), handles.push);
  EXPECT_EQ(platform.packs.get(), handles.packs);
  EXPECT_EQ(platform.tweener.get(), handles.tweener);
  EXPECT_EQ(platform.video.get(), handles.video);
  EXPECT_NE(handles.video, nullptr);
  EXPECT_NE(handles.preferences, nullptr);

  // The handles are optional; a caller that only needs the platform may leave them out.
  Platform without_handles = make_headless_platform();
  EXPECT_NE(without_handles.packs, nullptr);
}

TEST(HeadlessPlatform, AppliesItsOptions) {
  HeadlessOptions options;
  options.screen_width = 720;
  options.screen_height = 1280;
  options.media_folder = "shipped/media";
  options.reachability = Reachability::Carrier;
  // Stands in for the files on disk: a name it answers with `nullopt` is a video that cannot be
  // opened.
  options.video_files = [](std::string_view url) -> std::optional<VideoClip> {
    if (url != "intro.mp4") return std::nullopt;
    // 300 frames at 30 a second give the length of 10 seconds expected below.
    return VideoClip{"intro", 30, 300, std::string(url)};
  };
  HeadlessHandles handles;
  Platform platform = make_headless_platform(options, &handles);
  EXPECT_EQ(platform.device->screen_width(), 720);
  EXPECT_EQ(platform.device->screen_height(), 1280);
  EXPECT_EQ(platform.application->media_folder(), "shipped/media");
  EXPECT_EQ(platform.network->reachability(), Reachability::Carrier);
  // An option left unset keeps its default.
  EXPECT_EQ(handles.packs->download_time(), common::SyntheticPackDelivery::kDefaultDownloadTime);
  EXPECT_EQ(platform.video->open_url("intro.mp4")->length(), 10);
  // An unknown name still gives a stream object, which carries the error; the caller gets no null
  // pointer to check for.
  EXPECT_FALSE(platform.video->open_url("other.mp4")->error().empty());
}

TEST(HeadlessPlatform, TheEnginePollsPacksEachFrameAndTheyStallWithTheNetworkDown) {
  HeadlessOptions options;
  options.pack_download_time = 1.0;
  options.pack_catalog = [](std::string_view name) -> std::optional<PackContents> {
    if (name != "set2") return std::nullopt;
    return PackContents{{{"clip", 30, 30, ""}}, {}, {}};
  };
  HeadlessHandles handles;
  // The platform moves into the engine, but its objects stay where they are, so the handles filled
  // during the call still reach them.
  Engine engine{make_headless_platform(options, &handles)};

  auto request = engine.platform().packs->retrieve("set2");
  // 30 of the 60 steps that the one-second download takes, so half of it is done when the network
  // goes.
  for (int i = 0; i < 30; ++i) engine.step();
  handles.network->set_reachability(Reachability::None);
  // Two seconds without network, twice the whole download time: if the time still counted, the
  // request would be done.
  for (int i = 0; i < 120; ++i) engine.step();
  EXPECT_FALSE(request->done());
  handles.network->set_reachability(Reachability::LocalNetwork);
  // The missing 30 steps and one to spare. A download that began again from nothing would need 60,
  // so this also shows that the first half was kept.
  for (int i = 0; i < 31; ++i) engine.step();
  ASSERT_TRUE(request->done());
  EXPECT_NE(request->pack()->load_video("clip"), nullptr);
}

// A pack on the device (fetched by this delivery, or kept from an earlier run) is given
// from the device at the first poll, with the network down.
TEST(HeadlessPlatform, APackOnTheDeviceIsGivenAtOnceOnlineOrNot) {
  HeadlessOptions options;
  options.pack_download_time = 1.0;
  options.pack_catalog = [](std::string_view name) -> std::optional<PackContents> {
    // Every name has contents, with a clip named after the pack ("set2" holds "set2clip"). A
    // request that does not finish is therefore waiting for the network and not for an unknown
    // pack, and loading the clip shows that the right pack came.
    return PackContents{{{std::string(name) + "clip", 30, 30, ""}}, {}, {}};
  };
  HeadlessHandles handles;
  Engine engine{make_headless_platform(options, &handles)};
  // Puts the pack on the device without a download, as if an earlier run had fetched it.
  handles.packs->keep_on_device("set3");

  auto fetched = engine.platform().packs->retrieve("set2");
  // 60 steps for the one-second download and two to spare.
  for (int i = 0; i < 62; ++i) engine.step();
  ASSERT_TRUE(fetched->done());
  EXPECT_TRUE(handles.packs->on_device("set2"));

  handles.network->set_reachability(Reachability::None);
  for (const char* name : {"set2", "set3"}) {
    SCOPED_TRACE(name);
    auto again = engine.platform().packs->retrieve(name);
    // A single step is far short of the download time, so a pack that is done after it came from
    // the device.
    engine.step();
    ASSERT_TRUE(again->done());
    EXPECT_EQ(again->error(), PackError::None);
    EXPECT_NE(again->pack()->load_video(std::string(name) + "clip"), nullptr);
  }
  auto missing = engine.platform().packs->retrieve("set4");  // not on the device: waits
  // Twice the download time, so only the missing network can be holding it back.
  for (int i = 0; i < 120; ++i) engine.step();
  EXPECT_FALSE(missing->done());
}

// A plain-text share through the bridge's intent classes, as an Android app makes one.
void share_text(PlatformBridge& bridge, const std::string& text, const std::string& title) {
  constexpr std::string_view intent_class = "android.content.Intent";
  // No step here asks whether the bridge is available, so the same calls also run when it is
  // switched off.
  BridgeObject intent = bridge.new_object(intent_class, {});
  bridge.call(intent, "setAction", {bridge.get_static(intent_class, "ACTION_SEND")});
  bridge.call(intent, "setType", {std::string("text/plain")});
  bridge.call(intent, "putExtra", {bridge.get_static(intent_class, "EXTRA_TEXT"), text});
  // The intent carries the text and the chooser carries the title; the recorded share request has
  // both.
  BridgeValue chooser = bridge.call_static(intent_class, "createChooser", {intent, title});
  bridge.call(bridge.current_activity(), "startActivity", {chooser});
}

TEST(HeadlessPlatform, RecordersKeepWhatTheyWereGivenInOrderAndReportEachAtOnce) {
  HeadlessHandles handles;
  Platform platform = make_headless_platform({}, &handles);
  // One list for all the recorders. Each recorder keeps the order of its own entries only; this
  // one shows the order between them.
  std::vector<std::string> live;
  handles.analytics->on_event = [&](std::string_view name) {
    live.push_back("event " + std::string(name));
  };
  handles.attribution->on_event = [&](const AttributionEvent& e) {
    live.push_back("track " + e.name);
  };
  handles.bridge->on_share = [&](const ShareRequest& r) { live.push_back("share " + r.text); };
  handles.application->on_open_url = [&](std::string_view url) {
    live.push_back("link " + std::string(url));
  };
  handles.device->on_vibrate = [&] { live.push_back("vibrate"); };

  platform.analytics->log_event("level_start");
  platform.attribution->track_event("purchase", {{"level", "3"}, {"part", "2"}});
  platform.analytics->log_event("level_end");
  share_text(*platform.bridge, "play this", "Share via");
  handles.bridge->set_available(false);  // a platform without a share sheet shares nothing
  share_text(*platform.bridge, "again", "Share via");
  platform.application->open_url("https://example.org/rate");
  platform.device->vibrate();
  platform.device->vibrate();

  EXPECT_EQ(handles.analytics->events(), (std::vector<std::string>{"level_start", "level_end"}));
  ASSERT_EQ(handles.attribution->events().size(), 1u);
  EXPECT_EQ(handles.attribution->events()[0],
            (AttributionEvent{"purchase", {{"level", "3"}, {"part", "2"}}}));
  // `share_text` ran twice, but the second time the bridge was unavailable.
  ASSERT_EQ(handles.bridge->shares().size(), 1u);
  EXPECT_EQ(handles.bridge->shares()[0].chooser_title, "Share via");
  EXPECT_EQ(handles.application->opened_urls(),
            std::vector<std::string>{"https://example.org/rate"});
  EXPECT_EQ(handles.device->vibrations(), 2);
  // Both vibrations are reported singly, and the share refused by the unavailable bridge has no
  // entry.
  EXPECT_EQ(live, (std::vector<std::string>{
                      "event level_start", "track purchase", "event level_end", "share play this",
                      "link https://example.org/rate", "vibrate", "vibrate"}));
}

}  // namespace
}  // namespace engine
