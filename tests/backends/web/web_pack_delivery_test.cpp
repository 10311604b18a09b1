// The web pack delivery's rules, natively, over a stand-in for the page's side that answers
// each operation as the test says: a stored pack given at once from its files' URLs, one
// not whole fetched again, the refusal of a corrupt archive remembered, the desktop's
// pacing, and a catalog refused for its signature said once.

#include "backends/web/packs/web_pack_delivery.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backends/common/packs/store_record.h"

namespace engine::test_packs {
namespace {

using nlohmann::json;

class FakePage final : public web::PagePacks {
 public:
  struct Operation {
    std::string kind;
    json arguments;
    std::optional<json> result;
    std::string bytes;
  };
  std::map<int, Operation> operations;
  std::map<std::string, json, std::less<>> stored_packs;
  int next = 1;

  int start(std::string_view kind, const json& arguments) override {
    operations[next] = Operation{std::string(kind), arguments, std::nullopt, {}};
    return next++;
  }
  std::optional<double> running(int operation) override {
    auto& o = operations.at(operation);
    if (o.result) return std::nullopt;
    return 0.0;
  }
  json result(int operation) override { return *operations.at(operation).result; }
  std::string bytes(int operation) override { return operations.at(operation).bytes; }
  void release(int) override {}
  json stored(std::string_view pack) override {
    auto it = stored_packs.find(pack);
    return it == stored_packs.end() ? json() : it->second;
  }
  std::string file_url(std::string_view pack, std::string_view path) override {
    return "blob:" + std::string(pack) + "/" + std::string(path);
  }

  // The last operation started of `kind`, answered with `result`.
  int answer(std::string_view kind, json result) {
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
      if (it->second.kind == kind && !it->second.result) {
        it->second.result = std::move(result);
        return it->first;
      }
    }
    ADD_FAILURE() << "no " << kind << " operation waits";
    return 0;
  }
  int count(std::string_view kind) const {
    int n = 0;
    for (const auto& [id, o] : operations) n += o.kind == kind;
    return n;
  }
};

const std::string kSha(64, 'a');
const std::string kManifest =
    R"({"format": 1, "pack": "set2", "video": {"Level2Part1_walk0": {"frame_rate": 30, "frame_count": 60}}})";

std::string catalog_text() {
  return R"({"format": 1, "packs": {"set2": {"file": "set2.zip", "size": 1000, "sha256": ")" +
         kSha + R"("}}})";
}

json stored_set2(std::uint64_t walk_size) {
  common::StoreRecord record{
      "set2", kSha, {{"manifest.json", kManifest.size()}, {"video/Level2Part1_walk0.mp4", 500}}};
  return {
      {"record", common::store_record_text(record)},
      {"manifest", kManifest},
      {"files", {{"manifest.json", kManifest.size()}, {"video/Level2Part1_walk0.mp4", walk_size}}}};
}

class WebPackDeliveryTest : public ::testing::Test {
 protected:
  FakePage* page = nullptr;
  std::vector<std::string> lines;
  std::unique_ptr<web::WebPackDelivery> delivery;
  double now = 0;

  void open(std::vector<common::PublicKey> keys = {}) {
    auto fake = std::make_unique<FakePage>();
    page = fake.get();
    web::WebPackOptions options;
    options.catalog_keys = std::move(keys);
    options.log = [this](std::string_view line) { lines.emplace_back(line); };
    delivery = std::make_unique<web::WebPackDelivery>(std::move(fake), std::move(options));
  }
  void SetUp() override { open(); }
  void poll(double seconds = 1.0 / 60) {
    now += seconds;
    delivery->poll(now);
  }
  int lines_with(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(WebPackDeliveryTest, AStoredPackIsGivenAtOnceFromItsFilesURLs) {
  page->stored_packs["set2"] = stored_set2(500);
  auto request = delivery->retrieve("set2");
  ASSERT_TRUE(request->done());
  ASSERT_EQ(request->error(), PackError::None);
  auto clip = request->pack()->load_video("Level2Part1_walk0");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->source, "blob:set2/video/Level2Part1_walk0.mp4");
  EXPECT_EQ(clip->frame_count, 60);
  EXPECT_TRUE(page->operations.empty());
}

TEST_F(WebPackDeliveryTest, AStoredPackShortOfAFileIsFetchedAgain) {
  page->stored_packs["set2"] = stored_set2(499);
  auto request = delivery->retrieve("set2");
  EXPECT_FALSE(request->done());
  EXPECT_EQ(lines_with("set2 in the store is not whole"), 1);
  poll();
  EXPECT_EQ(page->count("catalog"), 1);
}

TEST_F(WebPackDeliveryTest, ACorruptArchiveIsRemovedAndNotFetchedAgainForTheSameEntry) {
  auto request = delivery->retrieve("set2");
  poll();
  page->answer("catalog", {{"ok", true}, {"text", catalog_text()}, {"etag", "\"1\""}});
  poll();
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
  poll();
  EXPECT_EQ(page->count("catalog"), 1) << "asked again before 0.5 s";
  poll(0.5);
  ASSERT_EQ(page->count("catalog"), 2);
  EXPECT_EQ(page->operations.rbegin()->second.arguments["etag"], "\"1\"");
  page->answer("catalog", {{"ok", true}, {"unchanged", true}});
  poll();
  ASSERT_TRUE(again->done());
  EXPECT_EQ(again->error(), PackError::Corrupt);
  EXPECT_EQ(page->count("download"), 1);
  EXPECT_EQ(lines_with("not fetched again until the catalog changes its entry"), 1);
}

TEST_F(WebPackDeliveryTest, FailuresInARowWaitLongerAndLongerUpToThirtySeconds) {
  std::vector<double> waits;
  double failed_at = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto request = delivery->retrieve("set2");
    const int catalogs = page->count("catalog");
    while (page->count("catalog") == catalogs) poll(0.01);
    if (attempt > 0) waits.push_back(now - failed_at);
    page->answer("catalog", {{"ok", false}, {"code", "NetworkUnavailable"}, {"message", "down"}});
    poll(0.01);
    ASSERT_EQ(request->error(), PackError::NetworkUnavailable);
    failed_at = now;
  }
  const std::vector<double> expected = {0.5, 1, 2, 4, 8, 16, 30};
  ASSERT_EQ(waits.size(), expected.size());
  for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.02) << i;
}

TEST_F(WebPackDeliveryTest, ACatalogWithoutAGoodSignatureIsRefusedAndSaidOnce) {
  open({common::PublicKey{}});
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto request = delivery->retrieve("set2");
    const int catalogs = page->count("catalog");
    while (page->count("catalog") == catalogs) poll(0.1);
    page->answer("catalog", {{"ok", true}, {"text", catalog_text()}, {"signature", "garbage"}});
    poll(0.01);
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->error(), PackError::Corrupt);
  }
  EXPECT_EQ(lines_with("not a base64 Ed25519 signature"), 1);
  EXPECT_EQ(page->count("verify"), 0);
  EXPECT_EQ(page->count("download"), 0);
}

}  // namespace
}  // namespace engine::test_packs
