// A store that reports its writes: each set and remove reaches the listener, in order, once
// the wrapped store holds it; values are rendered as stable text.

#include "backends/headless/observed_preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/memory_preferences.h"

namespace engine {
using namespace engine::headless;
namespace {

// The first test wraps a MemoryPreferences, collects what the listener is told, and from inside
// the callback asks the store whether it already agrees. The second calls preference_text
// directly, on chosen values and then on a sweep.
TEST(ObservedPreferences, ReportsEachWriteInOrderOnceTheStoreHoldsIt) {
  using Write = std::pair<std::string, std::optional<std::string>>;
  std::vector<Write> writes;
  std::vector<bool> held;
  ObservedPreferences* self = nullptr;
  ObservedPreferences store(std::make_unique<MemoryPreferences>(),
                            [&](std::string_view key, std::optional<std::string> value) {
                              writes.emplace_back(key, value);
                              held.push_back(self->has(key) == value.has_value());
                            });
  // The listener dereferences `self` at each report, so it must be set before the first write.
  self = &store;

  store.set_int("a", -5);
  store.set_float("b", 0.1f);
  store.set_string("c", "two words");
  store.get_int("a");
  store.has("b");
  store.remove("a");

  EXPECT_EQ(writes, (std::vector<Write>{
                        {"a", "-5"}, {"b", "0.1"}, {"c", "two words"}, {"a", std::nullopt}}));
  // Four entries, so the two reads reported nothing. For the removal, has("a") is false and the
  // value is empty, which also counts as agreement.
  EXPECT_EQ(held, std::vector<bool>(4, true));
  EXPECT_EQ(store.inner().get_string("c"), "two words");
}

TEST(ObservedPreferences, FloatTextIsTheShortestThatReadsBackAsTheSameFloat) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{0.5f, "0.5"},
               {0.1f, "0.1"},
               {3.0f, "3"},
               {-0.0f, "-0"},
               {1e20f, "1e+20"},
               {16777216.0f, "16777216"},
               {std::numeric_limits<float>::infinity(), "inf"}};
  // Comparing text tells -0 from 0, which comparing floats would not.
  for (const auto& c : cases) EXPECT_EQ(preference_text(c.value), c.text) << c.text;

  // Steps by a ratio rather than a sum, so small and large magnitudes are sampled equally densely.
  for (float value = 1e-6f; value < 1e6f; value *= 1.37f) {
    EXPECT_EQ(std::strtof(preference_text(value).c_str(), nullptr), value);
  }
}

}  // namespace
}  // namespace engine
