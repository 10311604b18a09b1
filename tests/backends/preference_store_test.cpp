// The rules every preference store follows, checked on each implementation: a key holds one
// value of one type, another type reads as absent, and remove deletes whatever is there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "backends/desktop/sqlite_preferences.h"
#include "backends/headless/observed_preferences.h"
#include "engine/platform/memory_preferences.h"
#include "support/temp_folder.h"

namespace engine {
using namespace engine::headless;
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;

// One implementation under test. `name` ends up in the test's name, so it must be unique and made
// of characters that GoogleTest accepts; `make` may ignore the folder, as the stores in memory do.
struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<PreferenceStore>(const fs::path& folder)> make;
};

const StoreKind kKinds[] = {
    {"Memory", [](const fs::path&) { return std::make_unique<MemoryPreferences>(); }},
    {"Sqlite", [](const fs::path& folder) { return std::make_unique<SqlitePreferences>(folder); }},
    {"ObservedMemory",
     [](const fs::path&) {
       // The observer does nothing: what is checked is that the wrapper keeps the rules of the
       // store it wraps.
       return std::make_unique<ObservedPreferences>(std::make_unique<MemoryPreferences>(),
                                                    [](std::string_view, auto) {});
     }},
};

// Each test, for each kind, starts with a new folder and a new store, so no key carries over from
// another.
class PreferenceStoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  test_support::TempFolder temp{"glimmerfen-store"};
  fs::path folder = temp.path();
  std::unique_ptr<PreferenceStore> store;  // closed before its folder goes

  void SetUp() override { store = GetParam().make(folder); }
};

TEST_P(PreferenceStoreTest, AKeyHoldsOneValueOfOneType) {
  store->set_int("k", 7);
  EXPECT_EQ(store->get_int("k"), 7);
  EXPECT_EQ(store->get_float("k"), std::nullopt);
  EXPECT_EQ(store->get_string("k"), std::nullopt);
  EXPECT_TRUE(store->has("k"));

  store->set_int("k", 8);
  EXPECT_EQ(store->get_int("k"), 8);

  // A set with another type replaces the integer rather than standing beside it. 0.25 is exact in
  // binary, so plain equality works.
  store->set_float("k", 0.25f);
  EXPECT_EQ(store->get_int("k"), std::nullopt);
  EXPECT_EQ(store->get_float("k"), 0.25f);

  store->set_string("k", "eight");
  EXPECT_EQ(store->get_float("k"), std::nullopt);
  EXPECT_EQ(store->get_string("k"), "eight");
  EXPECT_TRUE(store->has("k"));
}

TEST_P(PreferenceStoreTest, RemoveDeletesTheKeyWhateverItsType) {
  store->set_float("f", 0.5f);
  store->set_string("s", "");
  store->remove("f");
  // Removing a key that was not written must neither fail nor create it.
  store->remove("never-written");
  EXPECT_FALSE(store->has("f"));
  EXPECT_EQ(store->get_float("f"), std::nullopt);
  EXPECT_FALSE(store->has("never-written"));
  EXPECT_TRUE(store->has("s"));  // an empty string is a value
  EXPECT_EQ(store->get_string("s"), "");
}

// The store's name replaces the index in the test's name, so a failure shows which implementation
// broke.
INSTANTIATE_TEST_SUITE_P(EachStore, PreferenceStoreTest, ::testing::ValuesIn(kKinds),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace engine
