// The downloader's registration of packs and its handling of finished retrievals, on a
// small fixture whose pack delivery the test finishes by hand: a request can end with an
// error and a pack, or with no error and no pack, which the headless delivery never does.

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "backends/headless/observed_preferences.h"
#include "engine/engine.h"
#include "game/content/bundelautodownload.h"
#include "game/flow/gamemanager.h"
#include "game/game.h"
#include "game/state/datamanager.h"

namespace game::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A pack without media: its loaders return null, so what the tests can tell apart is its name, its
// loaded flag and its identity as a pointer. It starts out loaded, and unload() cannot be undone
// because nothing sets the flag again.
class HandPack final : public engine::LevelPack {
 public:
  explicit HandPack(std::string name) : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  bool loaded() const override { return loaded_; }
  std::shared_ptr<engine::VideoClip> load_video(std::string_view) const override { return nullptr; }
  std::shared_ptr<engine::Sprite> load_sprite(std::string_view) const override { return nullptr; }
  std::shared_ptr<engine::AudioClip> load_audio(std::string_view) const override { return nullptr; }
  void unload() override { loaded_ = false; }

 private:
  std::string name_;
  bool loaded_ = true;
};

// Stays pending, with no error and no pack, until the test calls finish(). The accessors just
// report the stored state, so the downloader sees the new outcome the next time it looks.
class HandRequest final : public engine::PackRequest {
 public:
  bool done() const override { return done_; }
  engine::PackError error() const override { return error_; }
  float progress() const override { return progress_; }
  std::shared_ptr<engine::LevelPack> pack() const override { return pack_; }

  // Error and pack are stored as given, without being checked against each other. That is what
  // lets a test build combinations such as Corrupt with a pack, or None with a null pack. Progress
  // goes to 1 on failure as well.
  void finish(engine::PackError error, std::shared_ptr<engine::LevelPack> pack) {
    done_ = true;
    error_ = error;
    progress_ = 1;
    pack_ = std::move(pack);
  }

 private:
  bool done_ = false;
  engine::PackError error_ = engine::PackError::None;
  float progress_ = 0;
  std::shared_ptr<engine::LevelPack> pack_;
};

// Records each retrieval and completes none of them. Both vectors grow once per call, so names[i]
// and requests[i] belong to the same retrieval.
class HandDelivery final : public engine::PackDelivery {
 public:
  std::vector<std::string> names;
  std::vector<std::shared_ptr<HandRequest>> requests;
  std::shared_ptr<engine::PackRequest> retrieve(std::string_view name) override {
    names.emplace_back(name);
    // The vector and the caller share one request object, so a later requests.back()->finish() is
    // visible through the pointer the caller was given.
    return requests.emplace_back(std::make_shared<HandRequest>());
  }
};

std::shared_ptr<engine::LevelPack> hand_pack(std::string name) {
  return std::make_shared<HandPack>(std::move(name));
}

class DownloaderTest : public ::testing::Test {
 protected:
  std::vector<std::string> lines;
  std::vector<std::string> writes;  // every preference write, with the state of slot 2
  // Borrowed pointer: the object belongs to the platform that SetUp moves into the engine, so it
  // must not be used once TearDown has reset the engine.
  HandDelivery* delivery = nullptr;
  engine::headless::HeadlessHandles headless;
  std::unique_ptr<engine::Engine> engine;
  gamemanager* gm = nullptr;
  bundelautodownload* downloader = nullptr;

  void SetUp() override {
    reset_process_state();
    auto platform = engine::headless::make_headless_platform({}, &headless);
    auto hand = std::make_unique<HandDelivery>();
    // Taken before the move, because hand is null afterwards.
    delivery = hand.get();
    platform.packs = std::move(hand);
    // The original store is moved into the wrapper before the wrapper takes its place. The
    // callback looks at slot 2 at the moment it is told of a write, so each recorded string shows
    // whether the pack was already in its slot by then.
    platform.preferences = std::make_unique<engine::headless::ObservedPreferences>(
        std::move(platform.preferences),
        [this](std::string_view key, const std::optional<std::string>&) {
          writes.push_back(std::string(key) + (Datamanager::is_empty(Datamanager::set[2])
                                                   ? " (set2 slot empty)"
                                                   : " (set2 slot filled)"));
        });
    engine = std::make_unique<engine::Engine>(std::move(platform));
    // Lines logged while the engine is being constructed are not captured, since the listener is
    // added afterwards.
    engine->logger().add_listener([this](std::string_view line) { lines.emplace_back(line); });
    // The game manager's own start-up (intro, levels) stays off: only its members are used.
    gm = &engine->create_object("gamemanager").add_component<gamemanager>();
    gm->set_enabled(false);
    gm->bundelname = "set";
    downloader = &engine->create_object("bundelautodownload").add_component<bundelautodownload>();
  }
  void TearDown() override {
    // The engine goes first, while the process state its objects use is still in place; the static
    // state is reset after that, ready for the next test.
    engine.reset();
    reset_process_state();
  }

  // Kept out of SetUp so that a test decides when the downloader may begin: it does nothing
  // visible until Datamanager::gm is set.
  void register_gm() { Datamanager::gm = engine::Ref<gamemanager>(gm); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->step();
  }
  bool stored(const std::string& key) const { return engine->preferences().has(key); }
  // Keeps the downloader's lines in logged order and drops the rest, so exact ElementsAre checks
  // are not upset by log output from elsewhere.
  std::vector<std::string> download_lines() const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
      if (line.starts_with("AutoDownload")) out.push_back(line);
    }
    return out;
  }
};

// --- Registration ------------------------------------------------------------------------

TEST_F(DownloaderTest, RegistersWhenItStartsButWaitsForTheGameManagerBeforeAnything) {
  frames(1);
  EXPECT_EQ(Datamanager::autodownload.get(), downloader);
  // A long run of frames shows that the wait has no short timeout after which the downloader would
  // go on without a game manager.
  frames(600);
  EXPECT_THAT(download_lines(), IsEmpty());
  EXPECT_THAT(delivery->names, IsEmpty());
  EXPECT_EQ(gm->AutoDownloadLevelNo, 0);

  register_gm();
  frames(1);
  // These three lines and the change of AutoDownloadLevelNo from 0 to 2 come in the first frame
  // after registration; the retrieval is checked one frame later.
  EXPECT_THAT(download_lines(),
              ElementsAre("AutoDownload101", "AutoDownloadset21", "AutoDownload102"));
  EXPECT_EQ(gm->AutoDownloadLevelNo, 2);
  frames(1);
  EXPECT_THAT(delivery->names, ElementsAre("set2"));
  EXPECT_EQ(gm->bundleRequest, delivery->requests.back());
}

// --- Finished retrievals -------------------------------------------------------------------

struct OutcomeCase {
  const char* name;
  engine::PackError error;
  bool with_pack;
  // Needs with_pack as well: the test calls unload() through the pack pointer, which is null when
  // with_pack is false.
  bool unloaded = false;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) {
  *out << c.name;
}

class FailedRetrieval : public DownloaderTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Only a retrieval that ended with no error and a loaded pack stores the pack and writes
// its key; anything else is one more failed attempt.
TEST_P(FailedRetrieval, StoresNoPackWritesNoKeyAndTriesAgain) {
  const auto& c = GetParam();
  register_gm();
  // Enough frames for the downloader to start and make its first request. The size check below
  // guards the back() call that follows.
  frames(3);
  ASSERT_EQ(delivery->requests.size(), 1u);
  std::shared_ptr<engine::LevelPack> pack;
  if (c.with_pack) pack = hand_pack("set2");
  if (c.unloaded) pack->unload();
  delivery->requests.back()->finish(c.error, pack);
  // Cleared after the request is finished, so that the lines compared below come from the single
  // frame that handles the outcome.
  lines.clear();
  frames(1);

  EXPECT_EQ(Datamanager::set[2], nullptr);
  EXPECT_FALSE(stored("set2"));
  // The failure and the next attempt are logged in the same frame, which is why a second request
  // must already exist below.
  EXPECT_THAT(download_lines(),
              ElementsAre("AutoDownloadset29", "AutoDownloadset210", "AutoDownloadset213",
                          "AutoDownloadset27", "AutoDownloadset28"));
  ASSERT_EQ(delivery->requests.size(), 2u);

  auto good = hand_pack("set2");
  // back() is now the retry. Finishing it properly shows that the failed attempt left nothing
  // behind that blocks a later success.
  delivery->requests.back()->finish(engine::PackError::None, good);
  frames(1);
  EXPECT_EQ(Datamanager::set[2], good);
  EXPECT_TRUE(stored("set2"));
}

// The last case has no error and a non-null pack, so a null check alone would accept it; the
// pack's loaded flag is what rules it out. The lambda turns the names into test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailedRetrieval,
    ::testing::Values(OutcomeCase{"ErrorWithAPack", engine::PackError::Corrupt, true},
                      OutcomeCase{"ErrorWithoutAPack", engine::PackError::NetworkUnavailable,
                                  false},
                      OutcomeCase{"NoErrorButNoPack", engine::PackError::None, false},
                      OutcomeCase{"NoErrorButAnUnloadedPack", engine::PackError::None, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DownloaderTest, AFetchedPackIsInItsSlotBeforeItsKeyIsWritten) {
  register_gm();
  frames(3);
  auto pack = hand_pack("set2");
  delivery->requests.back()->finish(engine::PackError::None, pack);
  lines.clear();
  frames(1);
  // writes is not cleared in this test, so this also proves that there was exactly one preference
  // write since SetUp. Had the key been written before the slot was filled, the entry would end in
  // "(set2 slot empty)".
  EXPECT_THAT(writes, ElementsAre("set2 (set2 slot filled)"));
  EXPECT_EQ(Datamanager::set[2], pack);
  EXPECT_THAT(download_lines(), ElementsAre("AutoDownloadset29", "AutoDownloadset215"));
}

// --- set_assetbundel_in_datamanager ----------------------------------------------------------

enum class Request { None, Pending, Failed, OtherPack, Finished };

// give_pack decides whether a pack is passed to the call, request sets what gm->bundleRequest
// holds at that time, and stores is the expected result.
struct RegisterCase {
  const char* name;
  std::string bundle;
  bool give_pack;
  Request request;
  bool stores;
};
void PrintTo(const RegisterCase& c, std::ostream* out) {
  *out << c.name;
}

class Registration : public DownloaderTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(Registration, StoresAPackOnlyWhenThereIsOneForThatLevel) {
  const auto& c = GetParam();
  register_gm();  // no frame runs: the plan has not started and leaves the request alone
  auto earlier = hand_pack("earlier");
  // Filling the slots with one known pack makes a wrongly overwritten slot show up, and a wrongly
  // cleared one too.
  for (auto& slot : Datamanager::set) slot = earlier;

  auto given = hand_pack(c.bundle);
  // For OtherPack the finished request carries "set3" while the call asks for "set5", so the name
  // is the only reason to refuse it.
  auto fetched = hand_pack(c.request == Request::OtherPack ? "set3" : c.bundle);
  if (c.request != Request::None) {
    // A Pending request matches neither branch below and stays unfinished. A Failed one carries a
    // pack with the right name, so its error alone must keep it out.
    auto request = std::make_shared<HandRequest>();
    if (c.request == Request::Failed) request->finish(engine::PackError::Corrupt, fetched);
    if (c.request == Request::Finished || c.request == Request::OtherPack) {
      request->finish(engine::PackError::None, fetched);
    }
    gm->bundleRequest = request;
  }

  downloader->set_assetbundel_in_datamanager(c.bundle, c.give_pack ? given : nullptr);

  // Expected for refused names too: "set5" gives "AutoDownloadset515" and an empty name gives
  // "AutoDownload15".
  EXPECT_THAT(lines, Contains("AutoDownload" + c.bundle + "15"));
  auto expected = c.give_pack ? given : fetched;
  for (int n = 0; n <= 20; ++n) {
    // With "set7" only n = 7 expects the new pack. When stores is false, each slot must still hold
    // the earlier one.
    bool this_slot = c.stores && c.bundle == "set" + std::to_string(n);
    EXPECT_EQ(Datamanager::set[n], this_slot ? expected : earlier) << "slot " << n;
  }
  // The line checked above counts as one, so a refusal must come with at least one more.
  if (!c.stores) {
    EXPECT_GE(lines.size(), 2u) << "a line saying why nothing was stored";
  }
}

// The cases pin the accepted range: set2 and set20 are stored, set1 and set21 are not, although
// slot 1 exists. "set05" is refused even though its digits would read as 5, so the name has to
// match exactly. GivenPackLastLevel shows that a pack passed in is stored without waiting for a
// pending request.
INSTANTIATE_TEST_SUITE_P(
    Cases, Registration,
    ::testing::Values(RegisterCase{"GivenPack", "set7", true, Request::None, true},
                      RegisterCase{"GivenPackLastLevel", "set20", true, Request::Pending, true},
                      RegisterCase{"FromFinishedRequest", "set2", false, Request::Finished, true},
                      RegisterCase{"NoPackNoRequest", "set5", false, Request::None, false},
                      RegisterCase{"NoPackPendingRequest", "set5", false, Request::Pending, false},
                      RegisterCase{"NoPackFailedRequest", "set5", false, Request::Failed, false},
                      RegisterCase{"NoPackRequestOfAnotherPack", "set5", false, Request::OtherPack,
                                   false},
                      RegisterCase{"LevelOne", "set1", true, Request::None, false},
                      RegisterCase{"PastTheLastLevel", "set21", true, Request::None, false},
                      RegisterCase{"LeadingZero", "set05", true, Request::None, false},
                      RegisterCase{"NoNumber", "set", true, Request::None, false},
                      RegisterCase{"TrailingText", "set5x", true, Request::None, false},
                      RegisterCase{"OtherName", "tailendvideo", true, Request::None, false},
                      RegisterCase{"Empty", "", true, Request::None, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace game::testing
