// The web pack delivery's rules, natively, over a stand-in for the page's side that answers
// each operation as the test says: a stored pack given at once from its files' URLs, one
// not whole fetched again, a downloaded archive checked entry by entry (local headers and
// CRCs) and handed to the page to store, its next operation started as soon as the page
// says one ended while the requests change only in `poll`, the refusal of a corrupt archive
// remembered, the desktop's pacing, and a catalog refused for its signature said once.

#include "backends/web/packs/web_pack_delivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "backends/common/packs/store_record.h"
#include "backends/packs/pack_builder.h"

namespace engine::test_packs {
namespace {

using nlohmann::json;

// Nothing ends by itself here: `start` only records an operation, and it counts as running until a
// test gives it a result through `answer` or `download`. That lets a test choose between which two
// frames an operation ends.
class FakePage final : public web::PagePacks {
 public:
  // `result` is empty while the operation runs. `buffer` is a view of memory that belongs to
  // whoever called `start`, and `download` writes the archive through it.
  struct Operation {
    std::string kind;
    json arguments;
    std::optional<json> result;
    std::span<char> buffer;
  };
  // Keyed by the number `start` gave, so walking it backwards meets the newest operation first.
  // Entries stay for the whole test, which is why `count` tells how often a kind was ever started.
  std::map<int, Operation> operations;
  std::map<std::string, json, std::less<>> stored_packs;
  // Numbers start at 1, which leaves 0 free for `answer` and `download` to return when no
  // operation matched.
  int next = 1;

  std::function<void()> wake;

  int start(std::string_view kind, const json& arguments, std::span<char> buffer) override {
    operations[next] = Operation{std::string(kind), arguments, std::nullopt, buffer};
    return next++;
  }
  // No value means the operation has ended; 0.0 means it still runs with nothing done. `at` throws
  // for a number that `start` never gave.
  std::optional<double> running(int operation) override {
    auto& o = operations.at(operation);
    if (o.result) return std::nullopt;
    return 0.0;
  }
  // May be called only after `running` has returned no value: before that there is no result to
  // dereference.
  json result(int operation) override { return *operations.at(operation).result; }
  // Keeps the entry, so that `last` and `count` still see operations the delivery has finished
  // with.
  void release(int) override {}
  void on_operation_ended(std::function<void()> ended) override { wake = std::move(ended); }
  // A pack that is not stored gives a null json. The map's transparent comparison lets `find` take
  // the string_view without making a string of it.
  json stored(std::string_view pack) override {
    auto it = stored_packs.find(pack);
    return it == stored_packs.end() ? json() : it->second;
  }
  std::string file_url(std::string_view pack, std::string_view path) override {
    return "blob:" + std::string(pack) + "/" + std::string(path);
  }

  // The last operation started of `kind`, answered with `result`.
  int answer(std::string_view kind, json result) {
    // Answered operations are skipped, so a second answer of the same kind goes to the next one
    // that waits. Setting the result tells the delivery nothing: it notices at its next `poll`, or
    // when the test calls `wake`.
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
      if (it->second.kind == kind && !it->second.result) {
        it->second.result = std::move(result);
        return it->first;
      }
    }
    // Fails the test but does not stop it; the 0 returned is no operation's number.
    ADD_FAILURE() << "no " << kind << " operation waits";
    return 0;
  }
  // The last download's archive written into the delivery's buffer, and the download
  // answered as whole with the archive's digest.
  int download(const std::string& zip) {
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
      if (it->second.kind != "download" || it->second.result) continue;
      // The buffer has to be exactly as long as the archive. The check is repeated as an early
      // return because EXPECT_EQ goes on after a failure, and the copy below would then run past
      // the buffer's end.
      EXPECT_EQ(it->second.buffer.size(), zip.size());
      if (it->second.buffer.size() != zip.size()) return 0;
      std::copy(zip.begin(), zip.end(), it->second.buffer.begin());
      // The digest is worked out from the bytes just written, so it agrees with a catalog made
      // from the same `zip`, even one a test has damaged beforehand.
      return answer(
          "download",
          {{"ok", true}, {"bytes", zip.size()}, {"resumed_from", 0}, {"sha256", sha256_of(zip)}});
    }
    ADD_FAILURE() << "no download waits";
    return 0;
  }
  // Unlike `answer`, this also finds operations already answered. The pointer stays good while
  // further operations are started, since a std::map does not move its elements.
  const Operation* last(std::string_view kind) const {
    for (auto it = operations.rbegin(); it != operations.rend(); ++it)
      if (it->second.kind == kind) return &it->second;
    return nullptr;
  }
  int count(std::string_view kind) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& [id, o] : operations) n += o.kind == kind;
    return n;
  }
};

// As long as a SHA-256 in hex, but the digest of no archive used here: tests with this entry end
// before an archive could be accepted.
const std::string kSha(64, 'a');
const std::string kManifest =
    R"({"format": 1, "pack": "set2", "video": {"Level2Part1_walk0": {"frame_rate": 30, "frame_count": 60}}})";

// The size of 1000 is what the corrupt archive's test repeats as `bytes`, so that there the digest
// alone disagrees with the catalog.
std::string catalog_text() {
  return R"({"format": 1, "packs": {"set2": {"file": "set2.zip", "size": 1000, "sha256": ")" +
         kSha + R"("}}})";
}

// The record always promises 500 bytes for the clip, while `walk_size` is what the page finds in
// its store. So 500 makes a whole pack and 499 one that is a byte short.
json stored_set2(std::uint64_t walk_size) {
  common::StoreRecord record{
      "set2", kSha, {{"manifest.json", kManifest.size()}, {"video/Level2Part1_walk0.mp4", 500}}};
  return {
      {"record", common::store_record_text(record)},
      {"manifest", kManifest},
      {"files", {{"manifest.json", kManifest.size()}, {"video/Level2Part1_walk0.mp4", walk_size}}}};
}

// The entry describes `zip` as it is at the time of the call, so any damage meant to pass the
// digest check must be done before.
std::string catalog_for(const std::string& zip) {
  return catalog_json({{"set2", "set2.zip", zip}});
}

class WebPackDeliveryTest : public ::testing::Test {
 protected:
  // Not owned: the delivery holds the page, and this pointer is good only until the delivery is
  // replaced or destroyed.
  FakePage* page = nullptr;
  std::vector<std::string> lines;
  // Declared after `lines`, so it is destroyed first and its log function never outlives the
  // vector it appends to.
  std::unique_ptr<web::WebPackDelivery> delivery;
  // The clock given to `poll`, in seconds. It only moves forward, and no real time passes in these
  // tests.
  double now = 0;

  // Calling it again within a test replaces the delivery and its page, as the signature test does
  // to add a key. Operations and stored packs of the earlier page are then gone.
  void open(std::vector<common::PublicKey> keys = {}) {
    auto fake = std::make_unique<FakePage>();
    // Taken before the move below, after which `fake` is empty.
    page = fake.get();
    web::WebPackOptions options;
    options.catalog_keys = std::move(keys);
    options.log = [this](std::string_view line) { lines.emplace_back(line); };
    delivery = std::make_unique<web::WebPackDelivery>(std::move(fake), std::move(options));
  }
  void SetUp() override { open(); }
  // Moves the clock on before polling; without an argument by one frame at 60 Hz.
  void poll(double seconds = 1.0 / 60) {
    now += seconds;
    delivery->poll(now);
  }
  // set2 asked for, its catalog entry given for `zip` and `zip` downloaded, a frame each.
  auto fetch_set2(const std::string& zip) {
    // Three polls are needed because `wake` is not called here: the first starts the catalog's
    // read, the second takes the catalog and starts the download, and the third checks the archive
    // and starts the install or refuses it.
    auto request = delivery->retrieve("set2");
    poll();
    page->answer("catalog", {{"ok", true}, {"text", catalog_for(zip)}});
    poll();
    page->download(zip);
    poll();
    return request;
  }
  // Counts the lines that contain `text`, not how often it occurs within one line.
  int lines_with(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(WebPackDeliveryTest, AStoredPackIsGivenAtOnceFromItsFilesURLs) {
  // Has to be there before `retrieve`, which looks into the store during the call itself: the
  // request is done without a single `poll`.
  page->stored_packs["set2"] = stored_set2(500);
  auto request = delivery->retrieve("set2");
  ASSERT_TRUE(request->done());
  ASSERT_EQ(request->error(), PackError::None);
  auto clip = request->pack()->load_video("Level2Part1_walk0");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->source, "blob:set2/video/Level2Part1_walk0.mp4");
  EXPECT_EQ(clip->frame_count, 60);
  // Not even the catalog was asked for, so a stored pack can be given without the network.
  EXPECT_TRUE(page->operations.empty());
}

TEST_F(WebPackDeliveryTest, AStoredPackShortOfAFileIsFetchedAgain) {
  // One byte less than the record's 500.
  page->stored_packs["set2"] = stored_set2(499);
  auto request = delivery->retrieve("set2");
  EXPECT_FALSE(request->done());
  EXPECT_EQ(lines_with("set2 in the store is not whole"), 1);
  poll();
  // The store is judged within `retrieve`, but fetching begins with the next `poll`.
  EXPECT_EQ(page->count("catalog"), 1);
}

// What the page stores for the install it was asked for: every entry's bytes as they lie in
// the archive at the offset the delivery gave, by path.
std::map<std::string, std::string> installed_files(const FakePage::Operation& install,
                                                   const std::string& zip) {
  std::map<std::string, std::string> files;
  // Each entry's `offset` counts from the start of the archive to the entry's data, past its local
  // header; a wrong offset would give other bytes and fail the comparison.
  for (const json& entry : install.arguments["entries"])
    files[entry["name"].get<std::string>()] =
        zip.substr(entry["offset"].get<std::size_t>(), entry["size"].get<std::size_t>());
  return files;
}

TEST_F(WebPackDeliveryTest, ADownloadedArchiveIsCheckedHereAndItsEntriesStoredByThePage) {
  const PackBuilder pack = sample_pack("set2", 3000);
  const std::string zip = pack.zip();
  auto request = fetch_set2(zip);
  // The manifest is read from the archive here: the next operation is the install.
  ASSERT_EQ(page->count("entry"), 0);
  const FakePage::Operation* install = page->last("install");
  ASSERT_NE(install, nullptr);
  // The page is handed the whole archive once, and the entries only point into it by offset and
  // size.
  EXPECT_EQ(install->buffer.size(), zip.size());
  EXPECT_EQ(install->arguments["manifest"], pack.manifest_text());
  std::map<std::string, std::string> expected;
  for (const auto& entry : pack.entries()) expected[entry.name] = entry.data;
  // Comparing whole maps catches a missing entry and one too many as well as wrong bytes.
  EXPECT_EQ(installed_files(*install, zip), expected);
  auto record = common::parse_store_record(install->arguments["record"].get<std::string>(), "set2");
  ASSERT_TRUE(record) << record.error().message;
  EXPECT_EQ(record->files.size(), expected.size());

  // The store as it stands after a successful install, with sizes taken from the pack itself. It
  // is filled before the install is answered, so the pack is there when the delivery acts on that
  // answer.
  json files = json::object();
  for (const auto& [path, data] : expected) files[path] = data.size();
  page->stored_packs["set2"] = {{"record", install->arguments["record"]},
                                {"manifest", pack.manifest_text()},
                                {"files", files}};
  page->answer("install", {{"ok", true}});
  // The answer alone changes nothing for the request; the `poll` after it does.
  EXPECT_FALSE(request->done());
  poll();
  ASSERT_TRUE(request->done());
  ASSERT_EQ(request->error(), PackError::None);
  EXPECT_EQ(lines_with("set2 fetched and stored (" + std::to_string(zip.size()) + " bytes)"), 1);
}

TEST_F(WebPackDeliveryTest, AnEntryWhoseBytesDoNotMatchItsCRCIsRefusedBeforeAnythingIsStored) {
  const PackBuilder pack = sample_pack("set2", 3000);
  std::string zip = pack.zip();
  // A byte of the first clip's data changed; the catalog gives the archive's new digest.
  const std::string clip = pack.entries()[1].data;
  // Flipping one bit changes the byte whatever its value and keeps the archive's length. The
  // search finds the clip because its bytes lie in this archive undeflated.
  zip[zip.find(clip) + clip.size() / 2] ^= 0x40;
  // The catalog is made from the damaged archive, so size and digest agree and the refusal can
  // only come from the check of the entry.
  auto request = fetch_set2(zip);
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->error(), PackError::Corrupt);
  EXPECT_EQ(lines_with("its CRC does not match its data"), 1);
  EXPECT_EQ(page->count("install"), 0);
  EXPECT_EQ(page->count("discard"), 1);
}

TEST_F(WebPackDeliveryTest,
       AnOperationEndingBetweenFramesStartsTheNextAtOnceButRequestsWaitForPoll) {
  const PackBuilder pack = sample_pack("set2");
  const std::string zip = pack.zip();
  auto request = delivery->retrieve("set2");
  poll();
  page->answer("catalog", {{"ok", true}, {"text", catalog_for(zip)}});
  // The function the delivery left with the page. An assertion, because calling an empty
  // std::function would throw.
  ASSERT_TRUE(page->wake);
  page->wake();
  ASSERT_EQ(page->count("download"), 1) << "the download waited for a frame";
  page->download(zip);
  page->wake();
  ASSERT_EQ(page->count("install"), 1);
  // The archive is already down and the install started, yet the request still shows its old
  // progress until `poll`.
  EXPECT_EQ(request->progress(), 0.0f) << "the request changed between frames";
  page->answer("install", {{"ok", false}, {"code", "InsufficientStorage"}, {"message", "full"}});
  page->wake();
  EXPECT_FALSE(request->done()) << "the request changed between frames";
  // The log waits for `poll` too: the failed install has not been reported yet.
  EXPECT_TRUE(lines.empty());
  poll();
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->error(), PackError::InsufficientStorage);
  EXPECT_EQ(lines_with("next attempt in 0.5 s"), 1);
}

TEST_F(WebPackDeliveryTest, ACorruptArchiveIsRemovedAndNotFetchedAgainForTheSameEntry) {
  auto request = delivery->retrieve("set2");
  poll();
  // The etag keeps its own quotation marks, and the second catalog request below must send it back
  // unchanged.
  page->answer("catalog", {{"ok", true}, {"text", catalog_text()}, {"etag", "\"1\""}});
  poll();
  // The size is right and the digest is all 'b' against the catalog's 'a', so the delivery refuses
  // on the digest. The buffer is never filled, since the digest reported by the page decides.
  page->answer(
      "download",
      {{"ok", true}, {"bytes", 1000}, {"resumed_from", 0}, {"sha256", std::string(64, 'b')}});
  poll();
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->error(), PackError::Corrupt);
  EXPECT_EQ(page->count("discard"), 1);
  EXPECT_EQ(lines_with("its SHA-256 is bbbb"), 1);

  // The next attempt, once its pacing allows, reads the catalog again (conditionally) and
  // fails at once.
  auto again = delivery->retrieve("set2");
  // Only 1/60 s has passed since the failure, less than the 0.5 s a first failure waits.
  poll();
  EXPECT_EQ(page->count("catalog"), 1) << "asked again before 0.5 s";
  // Now 0.5 + 1/60 s after the failure, so the pause is over.
  poll(0.5);
  ASSERT_EQ(page->count("catalog"), 2);
  EXPECT_EQ(page->operations.rbegin()->second.arguments["etag"], "\"1\"");
  // This answer carries no text: the delivery must go by the catalog it already has, whose entry
  // is the one it refused.
  page->answer("catalog", {{"ok", true}, {"unchanged", true}});
  poll();
  ASSERT_TRUE(again->done());
  EXPECT_EQ(again->error(), PackError::Corrupt);
  // Still the one from the first attempt: the refusal is remembered by the entry, so the archive
  // is not fetched a second time.
  EXPECT_EQ(page->count("download"), 1);
  EXPECT_EQ(lines_with("not fetched again until the catalog changes its entry"), 1);
}

TEST_F(WebPackDeliveryTest, FailuresInARowWaitLongerAndLongerUpToThirtySeconds) {
  std::vector<double> waits;
  double failed_at = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto request = delivery->retrieve("set2");
    // Counted before polling, so that the loop below ends at the frame in which this attempt's
    // catalog request starts.
    const int catalogs = page->count("catalog");
    while (page->count("catalog") == catalogs) poll(0.01);
    // The first attempt follows no failure, so eight attempts give seven waits.
    if (attempt > 0) waits.push_back(now - failed_at);
    page->answer("catalog", {{"ok", false}, {"code", "NetworkUnavailable"}, {"message", "down"}});
    poll(0.01);
    ASSERT_EQ(request->error(), PackError::NetworkUnavailable);
    failed_at = now;
  }
  // Each wait is twice the one before: 0.5, 1, 2, 4, 8, 16, and then 30 where doubling would give
  // 32. The clock moves in steps of 0.01 s, hence the tolerance of 0.02 below.
  const std::vector<double> expected = {0.5, 1, 2, 4, 8, 16, 30};
  ASSERT_EQ(waits.size(), expected.size());
  for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.02) << i;
}

TEST_F(WebPackDeliveryTest, ACatalogWithoutAGoodSignatureIsRefusedAndSaidOnce) {
  // Replaces the delivery from `SetUp` by one that has a key, which makes it ask for a signature.
  // The key itself is never used: the signature is refused for its form.
  open({common::PublicKey{}});
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto request = delivery->retrieve("set2");
    const int catalogs = page->count("catalog");
    while (page->count("catalog") == catalogs) poll(0.1);
    // An Ed25519 signature is 64 bytes, 88 characters in base64; this text has 7.
    page->answer("catalog", {{"ok", true}, {"text", catalog_text()}, {"signature", "garbage"}});
    poll(0.01);
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->error(), PackError::Corrupt);
  }
  // Three requests failed for the same reason, but the log says it once, while each request still
  // gets its error.
  EXPECT_EQ(lines_with("not a base64 Ed25519 signature"), 1);
  // Malformed text is refused before the page is asked to verify anything.
  EXPECT_EQ(page->count("verify"), 0);
  EXPECT_EQ(page->count("download"), 0);
}

}  // namespace
}  // namespace engine::test_packs
