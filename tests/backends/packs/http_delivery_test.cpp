// The desktop pack delivery against an HTTP server on 127.0.0.1: a fetch into the store,
// packs given from the store at once, each fault of a server ending in its own error with
// nothing stored (and a retry after the fault succeeding), a cut-off download going on
// with a Range request, and the pacing of attempts after failures.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backends/desktop/packs/pack_store.h"
#include "backends/packs/delivery_fixture.h"
#include "backends/packs/pack_builder.h"
#include "backends/packs/test_http_server.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;
using Route = TestHttpServer::Route;
using Behaviour = TestHttpServer::Behaviour;

// Has to keep the archives longer than the largest cut used below, 100,000 bytes, or a route that
// stops there would have nothing left to hold back. The expect_sample_pack calls take the same
// number.
constexpr std::size_t kPadding = 200'000;  // room for a transfer to be cut mid-body

// Gives each test a server with two good packs and an open delivery. A test then replaces single
// routes to bring in a fault, and publishes again to take it away.
class HttpDeliveryTest : public DeliveryFixture {
 protected:
  TestHttpServer server;
  std::string set2 = sample_pack("set2", kPadding).zip();
  std::string set3 = sample_pack("set3", kPadding).zip();

  void SetUp() override {
    TransferLimits limits;
    limits.connect_seconds = 10;
    // A body that stops coming is given up after a second (the real default is 30 s).
    limits.stall_seconds = 1;
    // Works together with stall_seconds: a body that stays below this rate for a second is given
    // up as too slow. Tests that need a transfer to stand still open a second delivery with the
    // default limits.
    limits.stall_bytes_per_second = 50'000;
    open_delivery(server.url(), limits);
    // May come after open_delivery, since opening asks the server for nothing; the catalog is read
    // when a pack has to be fetched.
    publish({{"set2", "set2.zip", set2}, {"set3", "set3.zip", set3}});
  }
  // The delivery's kept-alive connection would hold the server's shutdown for seconds.
  void TearDown() override { delivery.reset(); }

  // The new catalog lists just the given items, so a pack left out of a later call is unknown to
  // the delivery even while its archive is still served.
  void publish(const std::vector<CatalogItem>& items) {
    server.serve("/catalog.json", catalog_json(items));
    for (const auto& item : items) server.serve("/" + item.file, item.archive);
  }
};

TEST_F(HttpDeliveryTest, FetchesAPackIntoTheStoreAndServesItsAssetsFromThere) {
  auto request = delivery->retrieve("set2");
  EXPECT_FALSE(request->done());
  EXPECT_EQ(request->progress(), 0);
  EXPECT_EQ(request->pack(), nullptr);
  ASSERT_TRUE(settle(request));

  expect_sample_pack(request, "set2", kPadding);
  EXPECT_TRUE(fs::exists(store / "set2" / PackStore::kRecordFile));
  EXPECT_EQ(in_work_folder(".partial"), std::vector<std::string>{});
  EXPECT_EQ(in_work_folder(".staging"), std::vector<std::string>{});
  EXPECT_TRUE(logged("packs: set2 fetched and stored (" + std::to_string(set2.size()) + " bytes)"))
      << all_lines();
  // A report is made for a download that ended in a stored pack. The tests on resuming rely on
  // this: a failed attempt followed by a good one still gives a single report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].bytes, set2.size());
  EXPECT_EQ(reports[0].resumed_from, 0u);
  // Request 0 is the catalog and request 1 the archive. An empty range means the archive was asked
  // for from its start.
  EXPECT_EQ(server.seen().at(1).range, "");
}

TEST_F(HttpDeliveryTest, ProgressFollowsTheBytesDownloaded) {
  server.route("/set2.zip", Route{set2, Behaviour::StallAfter, 200, 100'000});
  open_delivery(server.url(), TransferLimits{});  // no stall limit cuts it within the test
  auto request = delivery->retrieve("set2");
  // The download counts for nine tenths of the progress, and the rest is left for the work after
  // it. With an archive of 400,000 bytes, for example, the 100,000 sent would give 0.9 * 100,000 /
  // 400,000 = 0.225.
  const float part = 0.9f * 100'000 / static_cast<float>(set2.size());  // the download's share
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The deadline runs on the real clock, because the bytes come over a real socket, while poll is
  // given the test's own time. The small margin allows for float rounding, which could otherwise
  // keep the loop running to the deadline.
  while (request->progress() < part - 1e-6f && std::chrono::steady_clock::now() < deadline) {
    delivery->wait_until_idle(std::chrono::milliseconds(5));
    delivery->poll(now);
  }
  EXPECT_NEAR(request->progress(), part, 1e-6f);
  EXPECT_FALSE(request->done());
  delivery.reset();
}

TEST_F(HttpDeliveryTest, AStoredPackIsGivenAtOnceWithoutAskingTheServer) {
  fetch("set2");
  // Counts requests for every path, so the comparison at the end also rules out a fresh look at
  // the catalog, for the same delivery and for a new one.
  const int hits = static_cast<int>(server.seen().size());

  auto again = delivery->retrieve("set2");
  ASSERT_TRUE(again->done());  // before any poll
  expect_sample_pack(again, "set2", kPadding);

  // A later run on the same store: a new delivery, the same answer.
  open_delivery(server.url());
  auto later = delivery->retrieve("set2");
  ASSERT_TRUE(later->done());
  expect_sample_pack(later, "set2", kPadding);
  EXPECT_EQ(static_cast<int>(server.seen().size()), hits);
}

TEST_F(HttpDeliveryTest, UnloadingEmptiesThePackWhileTakenAssetsStayUsable) {
  auto pack = fetch("set2")->pack();
  ASSERT_NE(pack, nullptr);
  // Taken before the unload and checked after it: the asset must not depend on the pack still
  // holding it.
  auto walk = pack->load_video("Level2Part1_walk0");
  pack->unload();
  EXPECT_FALSE(pack->loaded());
  EXPECT_EQ(pack->load_video("Level2Part1_walk0"), nullptr);
  EXPECT_EQ(pack->load_audio("LevelAudio2"), nullptr);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->frame_count, 180);
  // Another retrieval gives a pack of its own, loaded.
  EXPECT_TRUE(delivery->retrieve("set2")->pack()->loaded());
}

TEST_F(HttpDeliveryTest, RetrievalsOfOnePackInFlightShareOneDownload) {
  auto first = delivery->retrieve("set2");
  // This poll starts the attempt, so the second retrieval joins a fetch already under way and not
  // merely one that is queued.
  delivery->poll(now);
  auto second = delivery->retrieve("set2");
  ASSERT_TRUE(settle(first));
  ASSERT_TRUE(settle(second));
  expect_sample_pack(first, "set2", kPadding);
  expect_sample_pack(second, "set2", kPadding);
  EXPECT_EQ(server.hits("/set2.zip"), 1);
  // The download is shared but the packs are not, so unloading one leaves the other's assets in
  // place.
  EXPECT_NE(first->pack(), second->pack());
}

TEST_F(HttpDeliveryTest, AStoredCopyThatIsNotWholeIsFetchedAgain) {
  fetch("set2");
  // The record still holds the old size, so the shortened file is found by comparing sizes as soon
  // as the pack is asked for.
  fs::resize_file(store / "set2" / "video" / "Level2Part1_walk0.mp4", 10);

  auto request = delivery->retrieve("set2");
  EXPECT_FALSE(request->done());
  EXPECT_TRUE(
      logged("set2 in the store is not whole ('video/Level2Part1_walk0.mp4' is missing or "
             "not its recorded size)"))
      << all_lines();
  ASSERT_TRUE(settle(request));
  expect_sample_pack(request, "set2", kPadding);
  EXPECT_EQ(server.hits("/set2.zip"), 2);
  EXPECT_EQ(in_work_folder(".staging"), std::vector<std::string>{});
}

TEST_F(HttpDeliveryTest, ANameThatIsNotAPackNameIsNotFoundAtOnce) {
  // A pack's name becomes a folder in the store, so "../set2" would lead out of it and ".partial"
  // would name the store's own work folder. The empty name would stand for the store itself.
  for (const char* name : {"", "../set2", "set2/../../x", ".partial", "set 2"}) {
    auto request = delivery->retrieve(name);
    ASSERT_TRUE(request->done()) << name;
    EXPECT_EQ(request->error(), PackError::NotFound) << name;
    EXPECT_EQ(request->pack(), nullptr);
  }
  // Gives a wrongly queued request the chance to start; without a poll, the zero attempts below
  // would prove little.
  delivery->poll(now);
  EXPECT_EQ(delivery->attempts(), 0);
  EXPECT_TRUE(server.seen().empty());
}

// [SECTION] Faults ----------------------------------------------------------------------------

class HttpFaultTest;

// One way for a fetch to go wrong. set_up runs once the fixture has published good packs, so it
// needs to change only what is to fail; message is a part of the expected log line.
struct Fault {
  std::string name;
  std::function<void(HttpFaultTest&)> set_up;
  PackError error;
  std::string message;
};

// The using lines make protected members of the base public, since the lambdas in kFaults are not
// members and could not reach them otherwise.
class HttpFaultTest : public HttpDeliveryTest, public ::testing::WithParamInterface<Fault> {
 public:
  using HttpDeliveryTest::publish;
  using HttpDeliveryTest::server;
  using HttpDeliveryTest::set2;
};

// Apart from the added entry this is the usual good pack, and it is published with a catalog made
// from the same bytes, so the entry is the one thing left to refuse.
std::string with_extra(const ZipEntry& entry) {
  return sample_pack("set2", kPadding).extra(entry).zip();
}

const Fault kFaults[] = {
    {"ServerError",
     [](auto& t) {
       t.server.route("/set2.zip", Route{{}, Behaviour::Status, 500});
     },
     PackError::NetworkUnavailable, "the server answered HTTP 500"},
    {"NotFound",
     [](auto& t) {
       t.server.route("/set2.zip", Route{{}, Behaviour::Status, 404});
     },
     PackError::NotFound, "the server answered HTTP 404"},
    {"NoCatalog",
     [](auto& t) {
       t.server.route("/catalog.json", Route{{}, Behaviour::Status, 404});
     },
     PackError::NotFound, "catalog.json: the server answered HTTP 404"},
    {"CatalogNotJson", [](auto& t) { t.server.serve("/catalog.json", "{\"format\": 1,"); },
     PackError::Corrupt, "catalog.json: not valid JSON"},
    {"PackNotInCatalog",
     [](auto& t) {
       // The archive of set2 is still served at its old path from SetUp. The error therefore has
       // to come from the catalog, not from a failed download.
       t.publish({{"set3", "set3.zip", t.set2}});
     },
     PackError::NotFound, "the catalog has no pack 'set2'"},
    {"ConnectionDroppedMidBody",
     [](auto& t) {
       t.server.route("/set2.zip", Route{t.set2, Behaviour::DropAfter, 200, 60'000});
     },
     PackError::NetworkUnavailable, "set2.zip: "},
    {"SlowBody",
     [](auto& t) {
       // After 1000 bytes nothing more comes, which is far below the fixture's 50,000 bytes a
       // second, so the stall limit ends the transfer after about a second.
       t.server.route("/set2.zip", Route{t.set2, Behaviour::StallAfter, 200, 1000});
     },
     PackError::NetworkUnavailable, "too slow"},
    {"WrongHash",
     [](auto& t) {
       t.publish({{"set2", "set2.zip", t.set2, std::string(64, '0')}});
     },
     PackError::Corrupt, "its SHA-256 is "},
    {"SizeOtherThanTheCatalogs",
     [](auto& t) {
       t.publish({{"set2", "set2.zip", t.set2, std::nullopt, t.set2.size() + 1}});
     },
     PackError::Corrupt, " bytes; the catalog says "},
    {"ParentFolderEntry",
     [](auto& t) {
       t.publish({{"set2", "set2.zip", with_extra({"../evil.mp4", "x"})}});
     },
     PackError::Corrupt, "entry '../evil.mp4': not a relative path"},
    {"AbsolutePathEntry",
     [](auto& t) {
       // Joining an absolute path to a folder with std::filesystem drops the folder, so store /
       // "/tmp/x" is just "/tmp/x". That is why such an entry must be refused before a path is
       // built from it.
       t.publish({{"set2", "set2.zip", with_extra({"/tmp/glimmerfen-evil-entry", "x"})}});
     },
     PackError::Corrupt, "entry '/tmp/glimmerfen-evil-entry': not a relative path"},
    {"SymlinkEntry",
     [](auto& t) {
       // In a zip, a symbolic link's target is stored as the entry's content, so here the second
       // value is the path pointed to.
       t.publish({{"set2", "set2.zip",
                   with_extra({"video/x.mp4", "/etc/passwd", ZipEntry::Type::Symlink})}});
     },
     PackError::Corrupt, "entry 'video/x.mp4': a symbolic link"},
};

TEST_P(HttpFaultTest, EndsInItsErrorWithNothingStoredAndARetryAfterTheFaultSucceeds) {
  const Fault& fault = GetParam();
  fault.set_up(*this);
  auto failed = fetch("set2");
  ASSERT_TRUE(failed->done());
  EXPECT_EQ(failed->error(), fault.error) << all_lines();
  EXPECT_EQ(failed->pack(), nullptr);
  EXPECT_TRUE(logged("packs: set2 not fetched: " + std::string(to_string(fault.error)) + ": "))
      << all_lines();
  EXPECT_TRUE(logged(fault.message)) << all_lines();
  EXPECT_EQ(stored(), std::vector<std::string>{});
  EXPECT_EQ(in_work_folder(".staging"), std::vector<std::string>{});
  // The check is limited to Corrupt because a connection dropped halfway leaves its bytes in
  // .partial on purpose, for the next attempt to go on from.
  if (fault.error == PackError::Corrupt) {
    EXPECT_EQ(in_work_folder(".partial"), std::vector<std::string>{}) << "wrong data is not kept";
  }
  EXPECT_FALSE(fs::exists("/tmp/glimmerfen-evil-entry"));
  EXPECT_FALSE(fs::exists(temp.path() / "evil.mp4"));

  // The fix comes with a new catalog entry: an archive refused under the old one (a missing
  // or a wrong one) is not asked for again while the catalog still gives it.
  publish({{"set2", "set2-fixed.zip", set2}});
  // Moves the clock past the wait that follows the failure; without it the retry would sit in the
  // queue.
  after_pacing();
  auto retried = fetch("set2");
  expect_sample_pack(retried, "set2", kPadding);
}

// The names become part of the test names, so in kFaults they must be unique and made of letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Faults, HttpFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return test.param.name; });

// [SECTION] Resuming --------------------------------------------------------------------------

TEST_F(HttpDeliveryTest, ACutOffDownloadGoesOnWithARangeRequest) {
  server.route("/set2.zip", Route{set2, Behaviour::DropAfter, 200, 60'000});
  EXPECT_EQ(fetch("set2")->error(), PackError::NetworkUnavailable);
  ASSERT_EQ(in_work_folder(".partial").size(), 1u);
  const fs::path partial = store / ".partial" / in_work_folder(".partial")[0];
  EXPECT_EQ(fs::file_size(partial), 60'000u);

  server.serve("/set2.zip", set2);
  after_pacing();
  auto resumed = fetch("set2");
  expect_sample_pack(resumed, "set2", kPadding);
  EXPECT_EQ(server.seen().back().path, "/set2.zip");
  // Bytes 0 to 59,999 are already in the partial file, so the open-ended range starts at 60,000,
  // the first one missing.
  EXPECT_EQ(server.seen().back().range, "bytes=60000-");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].resumed_from, 60'000u);
  EXPECT_TRUE(logged("going on from byte 60000")) << all_lines();
  EXPECT_FALSE(fs::exists(partial));
}

TEST_F(HttpDeliveryTest, AServerThatIgnoresTheRangeGivesTheWholeFileAgain) {
  server.route("/set2.zip", Route{set2, Behaviour::DropAfter, 200, 60'000});
  EXPECT_EQ(fetch("set2")->error(), PackError::NetworkUnavailable);

  server.route("/set2.zip", Route{set2, Behaviour::IgnoreRange});
  after_pacing();
  auto request = fetch("set2");
  expect_sample_pack(request, "set2", kPadding);
  EXPECT_EQ(server.seen().back().range, "bytes=60000-");
  // A range was asked for, yet nothing counts as resumed: the whole file came back, so the 60,000
  // bytes held had to be replaced, not added to.
  EXPECT_EQ(reports.at(0).resumed_from, 0u);
}

TEST_F(HttpDeliveryTest, ARangeAnsweredFromAnotherByteStartsTheFileOverAndThePackArrivesWhole) {
  // Dropped, then a 206 whose Content-Range starts at byte 0 although byte 60000 was asked:
  // appending it would put the archive's start in its middle.
  server.route_sequence("/set2.zip", {Route{set2, Behaviour::DropAfter, 200, 60'000},
                                      Route{set2, Behaviour::WrongRange}, Route{set2}});
  EXPECT_EQ(fetch("set2")->error(), PackError::NetworkUnavailable);
  after_pacing();
  auto request = fetch("set2");
  // Either way of starting over is accepted: within the same attempt, or by failing and beginning
  // afresh in the next. The last route in the sequence serves the whole archive for it.
  if (request->error() != PackError::None) {
    after_pacing();
    request = fetch("set2");
  }
  expect_sample_pack(request, "set2", kPadding);
  std::vector<TestHttpServer::Seen> archive;
  for (const auto& seen : server.seen())
    if (seen.path == "/set2.zip") archive.push_back(seen);
  // Request 0 is the one that was dropped and request 1 the one that asked to go on. The count is
  // a lower bound, since starting over takes a further request.
  ASSERT_GE(archive.size(), 2u);
  EXPECT_EQ(archive[1].range, "bytes=60000-");
  EXPECT_EQ(archive[1].status, 206);
  EXPECT_EQ(in_work_folder(".partial"), std::vector<std::string>{});
}

// [SECTION] Pacing ----------------------------------------------------------------------------

TEST_F(HttpDeliveryTest, AttemptsAfterFailuresWaitDoublingFromHalfASecondToThirtyUntilASuccess) {
  server.route("/set2.zip", Route{{}, Behaviour::Status, 500});
  EXPECT_EQ(fetch("set2")->error(), PackError::NetworkUnavailable);
  EXPECT_EQ(delivery->attempts(), 1);

  int attempts = 1;
  // Each wait is twice the one before until the limit: after 16 s doubling would give 32, so it is
  // held at 30, and the second 30 shows that it stays there.
  for (double delay : {0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 30.0, 30.0}) {
    SCOPED_TRACE("a wait of " + std::to_string(delay) + " s");
    const double failed_at = now;
    EXPECT_NEAR(delivery->next_attempt_at(), failed_at + delay, 1e-9);

    auto waiting = delivery->retrieve("set2");  // the game retries at once
    // Stops one frame short of the end of the wait, so together with the next step the start is
    // pinned down to a single frame.
    advance_to(failed_at + delay - kFrame);
    EXPECT_EQ(delivery->attempts(), attempts) << "no request inside the window";
    EXPECT_FALSE(waiting->done());
    EXPECT_EQ(waiting->progress(), 0);

    advance_to(failed_at + delay);
    EXPECT_EQ(delivery->attempts(), ++attempts) << "the waiting request proceeds";
    ASSERT_TRUE(settle(waiting));
    EXPECT_EQ(waiting->error(), PackError::NetworkUnavailable);
  }
  // Each attempt asked for the archive exactly once: the first one and the eight in the loop, 9 in
  // all.
  EXPECT_EQ(server.hits("/set2.zip"), attempts);

  server.serve("/set2.zip", set2);
  after_pacing();
  expect_sample_pack(fetch("set2"), "set2", kPadding);

  // After a success the next failure waits half a second again.
  server.route("/set3.zip", Route{{}, Behaviour::Status, 503});
  EXPECT_EQ(fetch("set3")->error(), PackError::NetworkUnavailable);
  EXPECT_NEAR(delivery->next_attempt_at(), now + 0.5, 1e-9);
}

TEST_F(HttpDeliveryTest, AStoredPackIsGivenAtOnceEvenWhileAttemptsWait) {
  fetch("set2");
  server.route("/set3.zip", Route{{}, Behaviour::Status, 500});
  EXPECT_EQ(fetch("set3")->error(), PackError::NetworkUnavailable);
  // Makes sure a wait is really in force, or the stored pack given below would show nothing about
  // pacing.
  ASSERT_GT(delivery->next_attempt_at(), now);
  auto stored_pack = delivery->retrieve("set2");
  EXPECT_TRUE(stored_pack->done());
  EXPECT_EQ(stored_pack->error(), PackError::None);
}

// [SECTION] Archives refused ------------------------------------------------------------------

// The catalog requests after the first, with what they asked and were answered.
std::vector<TestHttpServer::Seen> catalog_reads(const TestHttpServer& server) {
  // The first read is in the list too, so a delivery that read the catalog once gives a size of 1.
  // Callers that want only later reads note the size beforehand.
  std::vector<TestHttpServer::Seen> reads;
  for (const auto& seen : server.seen())
    if (seen.path == "/catalog.json") reads.push_back(seen);
  return reads;
}

TEST_F(HttpDeliveryTest, AnArchiveFoundCorruptOrMissingIsNotDownloadedAgainUntilItsEntryChanges) {
  const struct {
    std::string what;
    std::function<void()> set_up;
    PackError error;
  } cases[] = {
      {"an archive that does not match the catalog",
       [&] { server.serve("/set2.zip", sample_pack("set2", kPadding + 1).zip()); },
       PackError::Corrupt},
      {"an archive that does not match its manifest",
       [&] {
         // The catalog is made from this very archive, so size and digest agree. Only the stray
         // file, which the manifest does not name, gives it away.
         auto wrong = sample_pack("set2", kPadding).extra({"video/stray.mp4", "x"}).zip();
         publish({{"set2", "set2.zip", wrong}});
       },
       PackError::Corrupt},
      {"no archive",
       [&] {
         server.route("/set2.zip", Route{{}, Behaviour::Status, 404});
       },
       PackError::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the good pack back first, because the first and third cases change only the archive's
    // route and rely on a catalog that describes set2.
    publish({{"set2", "set2.zip", set2}});
    c.set_up();
    open_delivery(server.url());
    // The server and its counts live through all rounds, so each round compares with the count at
    // its own start.
    const int hits_before = server.hits("/set2.zip");
    EXPECT_EQ(fetch("set2")->error(), c.error) << all_lines();
    EXPECT_EQ(server.hits("/set2.zip"), hits_before + 1);

    // The game asks again and again; each paced attempt re-reads the catalog, which has
    // not changed, and costs a 304 instead of the archive.
    const std::size_t reads_before = catalog_reads(server).size();
    for (int attempt = 0; attempt < 4; ++attempt) {
      after_pacing();
      auto again = fetch("set2");
      EXPECT_EQ(again->error(), c.error);
    }
    EXPECT_EQ(server.hits("/set2.zip"), hits_before + 1) << "the refused archive is not asked for";
    EXPECT_TRUE(logged("not fetched again until the catalog changes its entry")) << all_lines();
    const auto reads = catalog_reads(server);
    // Exactly one catalog read for each of the four attempts: fewer would miss a changed entry,
    // and more would be needless traffic.
    ASSERT_EQ(reads.size(), reads_before + 4);
    for (std::size_t i = reads_before; i < reads.size(); ++i) {
      EXPECT_FALSE(reads[i].if_none_match.empty()) << "a conditional request";
      EXPECT_EQ(reads[i].status, 304);
    }

    // A new entry for the pack: fetched at the next attempt.
    publish({{"set2", "set2-fixed.zip", set2}});
    after_pacing();
    expect_sample_pack(fetch("set2"), "set2", kPadding);
    // Otherwise the next round would be given this copy from the store and would not reach the
    // server at all.
    fs::remove_all(store / "set2");
  }
}

TEST_F(HttpDeliveryTest, ACorruptDownloadThatWentOnFromAnEarlierAttemptGetsOneMoreTryFromTheStart) {
  // Bytes of an earlier attempt that do not belong to the archive: only the digest tells.
  const fs::path partial = PackStore(store).partial_file("set2", sha256_of(set2));
  // The file has the name of a real unfinished download, so the delivery goes on from byte 60,000.
  // The result has the right length, with a wrong first part and a good rest.
  write_file(partial, std::string(60'000, 'x'));
  EXPECT_EQ(fetch("set2")->error(), PackError::Corrupt) << all_lines();
  EXPECT_EQ(server.seen().back().range, "bytes=60000-");

  after_pacing();
  // The catalog entry is unchanged, yet the archive is asked for again, unlike a refusal after a
  // full download: the wrong bytes may have come from the earlier attempt and not from the server.
  expect_sample_pack(fetch("set2"), "set2", kPadding);
  EXPECT_EQ(server.seen().back().range, "");
}

TEST_F(HttpDeliveryTest, AnUnchangedCatalogIsNotReadAgainWhileNothingFails) {
  fetch("set2");
  fetch("set3");
  // The second pack is looked up in the catalog already held. The tests above show that it is a
  // failure that brings a new read.
  EXPECT_EQ(catalog_reads(server).size(), 1u);
}

// [SECTION] Certificates ----------------------------------------------------------------------

class HttpsDeliveryTest : public DeliveryFixture {
 protected:
  TestHttpServer server{TestHttpServer::Protocol::Https};
  void TearDown() override { delivery.reset(); }
};

TEST_F(HttpsDeliveryTest, AServerWhoseCertificateIsNotTrustedIsNotAsked) {
  const std::string archive = sample_pack("set2").zip();
  server.serve("/catalog.json", catalog_json({{"set2", "set2.zip", archive}}));
  server.serve("/set2.zip", archive);
  open_delivery(server.url());

  auto request = fetch("set2");
  EXPECT_EQ(request->error(), PackError::NetworkUnavailable);
  EXPECT_TRUE(logged("catalog.json: SSL peer certificate")) << all_lines();
  EXPECT_EQ(stored(), std::vector<std::string>{});
  // The certificate is checked while the connection is being set up, before an HTTP request can be
  // sent, so the server must not have counted one.
  EXPECT_EQ(server.hits("/catalog.json"), 0) << "nothing is asked over the refused connection";
}

// [SECTION] Shutting down ---------------------------------------------------------------------

TEST_F(HttpDeliveryTest, EndingTheDeliveryDuringAStalledTransferStopsItAndStoresNothing) {
  server.route("/set2.zip", Route{set2, Behaviour::StallAfter, 200, 1000});
  TransferLimits patient;  // no stall limit would cut this transfer within the test
  open_delivery(server.url(), patient);
  auto request = delivery->retrieve("set2");
  delivery->poll(now);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // One poll was enough to start the attempt; here the test only waits for the archive request to
  // reach the server, so that the reset falls in the middle of the transfer.
  while (server.hits("/set2.zip") == 0 && std::chrono::steady_clock::now() < deadline)
    delivery->wait_until_idle(std::chrono::milliseconds(10));
  ASSERT_EQ(server.hits("/set2.zip"), 1);

  delivery.reset();  // interrupts the transfer and joins the worker
  // The request outlives its delivery and simply stays pending, with neither a pack nor an error,
  // so its holder cannot count on done() once the delivery has ended.
  EXPECT_FALSE(request->done());
  EXPECT_EQ(stored(), std::vector<std::string>{});
}

}  // namespace
}  // namespace engine::test_packs
