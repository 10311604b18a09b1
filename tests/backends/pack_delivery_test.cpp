// The headless pack delivery: linear progress over the download time, packs served by name,
// errors for unknown packs and injected failures, unloading, and stalling with no network.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "backends/common/synthetic_packs.h"
#include "backends/headless/headless_network.h"

namespace engine {
using namespace engine::headless;
namespace {

// Drives a synthetic delivery on a simulated clock: `now` moves only in the fixture's helpers, and
// requests advance only when `delivery.poll(now)` is called. A test retrieves a pack, polls
// through some frames, then reads the request's state. Elapsed time is counted from a request's
// first poll, not from its retrieval, so the frame counts in the tests start there. Unless a test
// sets another download time, a pack takes 2 seconds, or 120 frames.
constexpr double kFrame = 1.0 / 60;

class PackDeliveryTest : public ::testing::Test {
 protected:
  HeadlessNetwork network;
  // Declared after `network`, whose address it takes, so the network is built first and destroyed
  // last.
  common::SyntheticPackDelivery delivery{catalog, &network};
  double now = 0;

  // Both known packs have the same contents, so tests tell them apart by name. An empty result is
  // what makes a pack unknown to the delivery.
  static std::optional<PackContents> catalog(std::string_view name) {
    if (name != "set2" && name != "set3") return std::nullopt;
    PackContents contents;
    contents.videos.push_back({"Level2Part1_1", 30, 90, "set2/Level2Part1_1.mp4"});
    contents.sprites.push_back({"map", 64, 32, ""});
    contents.audio.push_back({"theme", 12.5, ""});
    return contents;
  }

  // Polls once a frame, as the engine does, for `seconds` of simulated time.
  void run_for(double seconds) {
    // Rounded, since the division may land just under a whole number and truncating would lose a
    // frame: 0.5 seconds gives 30 frames.
    const long frames = std::lround(seconds / kFrame);
    for (long i = 0; i < frames; ++i) {
      now += kFrame;
      delivery.poll(now);
    }
  }
  // A retrieval made during a frame, before that frame's poll.
  std::shared_ptr<PackRequest> retrieve(std::string_view name) {
    now += kFrame;
    auto request = delivery.retrieve(name);
    // This poll starts the request's clock, so a following run_for(s) covers s seconds of its
    // download.
    delivery.poll(now);
    return request;
  }
};

TEST_F(PackDeliveryTest, ProgressRunsLinearlyOverTheDownloadTimeThenThePackIsServed) {
  auto request = delivery.retrieve("set2");
  EXPECT_FALSE(request->done());
  EXPECT_EQ(request->progress(), 0);
  delivery.poll(now);  // the first poll starts the clock
  run_for(0.5);
  EXPECT_NEAR(request->progress(), 0.25, 1e-6);
  run_for(1.0);
  EXPECT_NEAR(request->progress(), 0.75, 1e-6);
  // 29 frames, which brings the total to 119 of 120: the pack must still be withheld one frame
  // before the end.
  run_for(0.5 - kFrame);
  EXPECT_FALSE(request->done());
  EXPECT_EQ(request->pack(), nullptr);

  run_for(kFrame);
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->error(), PackError::None);
  EXPECT_EQ(request->progress(), 1);
  auto pack = request->pack();
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->name(), "set2");
  EXPECT_TRUE(pack->loaded());
  ASSERT_NE(pack->load_video("Level2Part1_1"), nullptr);
  EXPECT_EQ(pack->load_video("Level2Part1_1")->frame_count, 90);
  EXPECT_EQ(pack->load_video("Level2Part1_1")->source, "set2/Level2Part1_1.mp4");
  EXPECT_EQ(pack->load_sprite("map")->width, 64);
  EXPECT_EQ(pack->load_audio("theme")->length, 12.5);
  EXPECT_EQ(pack->load_video("map"), nullptr);  // names are per kind
  EXPECT_EQ(pack->load_sprite("nothing"), nullptr);
  EXPECT_EQ(pack->load_audio(""), nullptr);
}

TEST_F(PackDeliveryTest, ADownloadTimeOfZeroEndsAtTheNextPoll) {
  delivery.set_download_time(0);
  auto request = delivery.retrieve("set2");
  // Even with nothing to wait for, retrieve() itself does not finish the request; the caller sees
  // it pending until a poll.
  EXPECT_FALSE(request->done());
  delivery.poll(now);
  EXPECT_TRUE(request->done());
  EXPECT_NE(request->pack(), nullptr);
}

TEST_F(PackDeliveryTest, ARequestKeepsTheDownloadTimeItWasMadeWith) {
  auto slow = retrieve("set2");
  delivery.set_download_time(0.5);
  auto fast = retrieve("set3");
  // The fast request has now had 30 frames and the slow one 31 of its 120. The 90 frames run below
  // take the slow one past its end.
  run_for(0.5);
  EXPECT_TRUE(fast->done());
  EXPECT_FALSE(slow->done());
  run_for(1.5);
  EXPECT_TRUE(slow->done());
}

TEST_F(PackDeliveryTest, AnUnknownPackEndsNotFoundWithNoPack) {
  auto request = retrieve("set99");
  // The single poll inside retrieve() is enough: an unknown name does not wait out the download
  // time.
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->error(), PackError::NotFound);
  EXPECT_EQ(request->pack(), nullptr);
}

TEST_F(PackDeliveryTest, InjectedFailuresEndTheNextRetrievalsOfThatPackOnly) {
  const struct {
    const char* what;
    int count;
    PackError error;
  } cases[] = {{"network", 2, PackError::NetworkUnavailable},
               {"corrupt", 1, PackError::Corrupt},
               {"storage", 3, PackError::InsufficientStorage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.error == PackError::NetworkUnavailable) {
      delivery.fail_next("set2", c.count);  // the default error
    } else {
      delivery.fail_next("set2", c.count, c.error);
    }
    // Made while failures are armed for set2, to show that another pack neither fails nor uses one
    // up.
    auto other = delivery.retrieve("set3");
    for (int i = 0; i < c.count; ++i) {
      auto failed = retrieve("set2");
      ASSERT_TRUE(failed->done()) << i;
      EXPECT_EQ(failed->error(), c.error) << i;
      EXPECT_EQ(failed->pack(), nullptr) << i;
    }
    // The failures are spent by now: with a count of 2, this is the third retrieval of set2 and it
    // downloads normally.
    auto next = retrieve("set2");
    run_for(2);
    EXPECT_EQ(next->error(), PackError::None);
    EXPECT_NE(next->pack(), nullptr);
    EXPECT_NE(other->pack(), nullptr);
  }
}

TEST_F(PackDeliveryTest, InjectedFailuresCanBeCancelled) {
  delivery.fail_next("set2", 5);
  // A new count replaces the old one instead of adding to it, so zero clears the five.
  delivery.fail_next("set2", 0);
  auto request = retrieve("set2");
  run_for(2);
  EXPECT_EQ(request->error(), PackError::None);
}

TEST_F(PackDeliveryTest, AnUnloadedPackReadsAsEmptyWhileTakenAssetsStayValid) {
  delivery.set_download_time(0);
  auto pack = retrieve("set2")->pack();
  ASSERT_NE(pack, nullptr);
  // Taken before unload() and read after it: the assets must not depend on the pack still holding
  // them.
  auto clip = pack->load_video("Level2Part1_1");
  auto sprite = pack->load_sprite("map");
  pack->unload();
  EXPECT_FALSE(pack->loaded());
  EXPECT_EQ(pack->name(), "set2");
  EXPECT_EQ(pack->load_video("Level2Part1_1"), nullptr);
  EXPECT_EQ(pack->load_sprite("map"), nullptr);
  EXPECT_EQ(pack->load_audio("theme"), nullptr);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "Level2Part1_1");
  EXPECT_EQ(sprite->height, 32);

  auto again = retrieve("set2")->pack();  // a new retrieval gives a fresh pack
  EXPECT_TRUE(again->loaded());
  EXPECT_NE(again->load_video("Level2Part1_1"), nullptr);
}

TEST_F(PackDeliveryTest, WithNoConnectionRequestsStayPendingUntilItIsBack) {
  auto request = retrieve("set2");
  delivery.fail_next("set3", 1);
  run_for(0.5);
  network.set_reachability(Reachability::None);
  // Both would end at their first poll if connected; offline, even an error has to wait.
  auto failing = retrieve("set3");
  auto unknown = retrieve("set99");
  run_for(30);
  EXPECT_FALSE(request->done());
  EXPECT_NEAR(request->progress(), 0.25, 1e-6);
  EXPECT_FALSE(failing->done());
  EXPECT_FALSE(unknown->done());

  network.set_reachability(Reachability::Carrier);
  run_for(kFrame);
  EXPECT_EQ(failing->error(), PackError::NetworkUnavailable);
  EXPECT_EQ(unknown->error(), PackError::NotFound);
  // The request had 90 frames left when the connection went. The frame just run counts as one and
  // these are 88 more, so one remains.
  run_for(1.5 - 2 * kFrame);
  EXPECT_FALSE(request->done());
  run_for(kFrame);
  EXPECT_TRUE(request->done());
  EXPECT_NE(request->pack(), nullptr);
}

TEST_F(PackDeliveryTest, RetrievalsAreRecordedInOrder) {
  std::vector<std::string> live;
  delivery.on_retrieve = [&](std::string_view name) { live.emplace_back(name); };
  delivery.fail_next("set3", 1);
  // Nothing is polled here: a retrieval is recorded when it is made, whether it would succeed,
  // fail or name an unknown pack, and repeats are kept.
  delivery.retrieve("set2");
  delivery.retrieve("set3");
  delivery.retrieve("nope");
  delivery.retrieve("set2");
  const std::vector<std::string> expected{"set2", "set3", "nope", "set2"};
  EXPECT_EQ(delivery.retrievals(), expected);
  EXPECT_EQ(live, expected);
}

}  // namespace
}  // namespace engine
