// The web build's preference store over a stand-in for the page's storage: typed values
// read back from an earlier visit, writes through to the browser, a full quota said once
// and retried, and a tab that does not hold the store writing nothing.

#include "backends/web/web_preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace engine::web {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// The page's storage as a map; `full` refuses writes as a full quota does.
struct PageState {
  // Sorted by key, so the tests below list their expected pairs in alphabetical order, not in the
  // order of writing.
  std::map<std::string, std::string> items;
  StoreHolder holder = StoreHolder::ThisTab;
  bool full = false;
  // Counts refused writes and removals too; 0 therefore proves that the store never called the
  // page at all.
  int writes_tried = 0;
};

// Keeps only a reference to the page's state, so a storage opened later finds what an earlier one
// wrote. The state must outlive each store built over it.
class FakeStorage final : public BrowserStorage {
 public:
  explicit FakeStorage(PageState& page) : page_(page) {}
  std::vector<std::pair<std::string, std::string>> load() override {
    return {page_.items.begin(), page_.items.end()};
  }
  bool write(std::string_view key, std::string_view value) override {
    // Counted before the quota is looked at, so a refused try counts as well.
    ++page_.writes_tried;
    if (page_.full) return false;
    page_.items[std::string(key)] = std::string(value);
    return true;
  }
  bool erase(std::string_view key) override {
    ++page_.writes_tried;
    if (page_.full) return false;
    page_.items.erase(std::string(key));
    return true;
  }
  StoreHolder holder() override { return page_.holder; }

 private:
  PageState& page_;
};

class WebPreferencesTest : public ::testing::Test {
 protected:
  // Each call stands for a new visit to the page: a new store that knows only what `page` holds.
  std::unique_ptr<WebPreferences> open() {
    return std::make_unique<WebPreferences>(std::make_unique<FakeStorage>(page),
                                            [this](std::string_view l) { lines.emplace_back(l); });
  }
  PageState page;
  std::vector<std::string> lines;
};

TEST_F(WebPreferencesTest, ValuesOfAnEarlierVisitReadBackWithTheirTypes) {
  {
    // Lives in its own block, so this store is gone before the second one opens, and what that one
    // reads can only come from the page.
    auto prefs = open();
    EXPECT_TRUE(prefs->set_int("levels", 7));
    EXPECT_TRUE(prefs->set_float("volume", 0.1f));
    EXPECT_TRUE(prefs->set_string("name", "Fen: a:b"));
  }
  // One letter for the type, a colon, then the value. The name has colons of its own, so reading
  // must split at the first one only.
  EXPECT_THAT(page.items, ElementsAre(Pair("levels", "i:7"), Pair("name", "s:Fen: a:b"),
                                      Pair("volume", "f:0.1")));
  auto prefs = open();
  EXPECT_EQ(prefs->get_int("levels"), 7);
  EXPECT_EQ(prefs->get_float("volume"), 0.1f);
  EXPECT_EQ(prefs->get_string("name"), "Fen: a:b");
  // Another type reads as absent, as in every store.
  EXPECT_EQ(prefs->get_string("levels"), std::nullopt);
  EXPECT_TRUE(lines.empty());
}

TEST_F(WebPreferencesTest, AStoredTextOfNoTypeReadsAsAbsentButTheKeyIsThere) {
  // An unknown type letter, digits followed by letters, a number beyond 32 bits, a float that is
  // not finite, a type without its colon, and an empty text.
  page.items = {{"junk", "x:1"},        {"bad_int", "i:12abc"}, {"big_int", "i:99999999999"},
                {"bad_float", "f:inf"}, {"short", "i"},         {"empty", ""}};
  auto prefs = open();
  for (const auto& [key, text] : page.items) {
    EXPECT_TRUE(prefs->has(key)) << key;
    EXPECT_EQ(prefs->get_int(key), std::nullopt) << key;
    EXPECT_EQ(prefs->get_float(key), std::nullopt) << key;
    EXPECT_EQ(prefs->get_string(key), std::nullopt) << key;
  }
}

TEST_F(WebPreferencesTest, AFullQuotaIsSaidOnceAndTheKeptWritesGoThroughWithTheNextOne) {
  auto prefs = open();
  page.full = true;
  EXPECT_FALSE(prefs->set_int("a", 1));
  EXPECT_FALSE(prefs->set_int("b", 2));
  // A removal is refused and kept like a write, even though no "c" is stored yet.
  EXPECT_FALSE(prefs->remove("c"));
  EXPECT_EQ(prefs->get_int("a"), 1);  // readable in this tab meanwhile
  // The two values and the removal.
  EXPECT_EQ(prefs->waiting(), 3u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("did not take a write"));

  page.full = false;
  // Put straight into the page's map, behind the open store's back, so its disappearance shows
  // that the kept removal really reached the page.
  page.items["c"] = "i:3";  // written by an earlier visit; the kept removal removes it
  // One write that goes through takes the three kept changes with it; no separate call to retry is
  // needed.
  EXPECT_TRUE(prefs->set_int("d", 4));
  EXPECT_THAT(page.items, ElementsAre(Pair("a", "i:1"), Pair("b", "i:2"), Pair("d", "i:4")));
  EXPECT_EQ(prefs->waiting(), 0u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[1], HasSubstr("takes writes again"));

  // Full again later: said again, once.
  page.full = true;
  EXPECT_FALSE(prefs->set_int("e", 5));
  // The same key refused twice in a row adds no second line: two lines before, one new, three in
  // all.
  EXPECT_FALSE(prefs->set_int("e", 6));
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(WebPreferencesTest, WritesWaitWhileThePageStillAsksForTheStore) {
  page.holder = StoreHolder::Pending;
  auto prefs = open();
  EXPECT_FALSE(prefs->set_int("a", 1));
  // While the answer is pending the page is not even tried, and nothing is logged, unlike a full
  // quota.
  EXPECT_EQ(page.writes_tried, 0);
  EXPECT_TRUE(lines.empty());
  page.holder = StoreHolder::ThisTab;
  // The same store notices the change at its next write, so the holder is not fixed when the store
  // opens.
  EXPECT_TRUE(prefs->set_int("b", 2));
  EXPECT_THAT(page.items, ElementsAre(Pair("a", "i:1"), Pair("b", "i:2")));
}

TEST_F(WebPreferencesTest, ATabRefusedTheStoreWritesNothingAndSaysSoOnce) {
  page.items = {{"levels", "i:9"}};
  page.holder = StoreHolder::OtherTab;
  auto prefs = open();
  // Reading what the page holds needs no hold on the store; writing does.
  EXPECT_EQ(prefs->get_int("levels"), 9);
  EXPECT_FALSE(prefs->set_int("levels", 1));
  EXPECT_FALSE(prefs->remove("levels"));
  // The value is absent in this tab because of its own `remove`, while the page below still has 9.
  EXPECT_EQ(prefs->get_int("levels"), std::nullopt);  // this tab plays on in memory
  EXPECT_EQ(page.writes_tried, 0);
  EXPECT_THAT(page.items, ElementsAre(Pair("levels", "i:9")));
  // Exactly one line for two refused changes.
  EXPECT_THAT(lines, ElementsAre(HasSubstr("already open in another tab")));
}

TEST_F(WebPreferencesTest, FloatsKeepEveryBitThroughTheirText) {
  // A third has no exact decimal form, and 1e-30 and 3.4e38 lie far out in the range of a float,
  // so a fixed number of decimals would lose them.
  const std::vector<float> values = {0.1f, 1.0f / 3, 1e-30f, 3.4e38f, -0.0f, 123456.78f};
  {
    auto prefs = open();
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_TRUE(prefs->set_float("f" + std::to_string(i), values[i]));
  }
  // A second store, so the values come back from the page's text and not from the first one's
  // memory.
  auto prefs = open();
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(prefs->get_float("f" + std::to_string(i)), values[i])
        << page.items["f" + std::to_string(i)];
  EXPECT_THAT(lines, IsEmpty());
}

}  // namespace
}  // namespace engine::web
