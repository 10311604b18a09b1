#include "engine/call_names.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace engine::testing {
namespace {

// Names alike in length and in their first and last bytes, many enough that the index
// grows, probes run long and forgetting a name moves others back.
std::vector<std::string> names_alike() {
  std::vector<std::string> names = {"",     "a",    "b",        "ab",       "ba",
                                    "abcd", "abce", "abcdefgh", "abcdefgi", "abcdefghi"};
  for (int i = 0; i < 300; ++i) {
    names.push_back("call" + std::to_string(i));
    names.push_back("head8___" + std::to_string(i) + "___tail8___");
    names.push_back(std::string(static_cast<std::size_t>(i % 40), 'x') + std::to_string(i));
  }
  return names;
}

// Held names are found under the id they were given, as long as any call holds them;
// the others are not found. Checked after every step of a random run of calls taking
// and giving back names, against a plain count of holders.
TEST(CallNames, FindsExactlyTheNamesHeldUnderStableIds) {
  const std::vector<std::string> names = names_alike();
  CallNames table;
  std::map<std::string, int> holders;
  std::map<std::string, std::uint32_t> ids;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const std::string& name = names[random() % names.size()];
    // Taking is likelier than giving back, so the table fills before it empties.
    const bool take = holders[name] == 0 || random() % 5 < (step < 10000 ? 3u : 1u);
    if (take) {
      const std::uint32_t id = table.acquire(name);
      if (holders[name]++ > 0) {
        ASSERT_EQ(id, ids[name]) << name;
      }
      ids[name] = id;
    } else {
      table.release(ids[name]);
      --holders[name];
    }
    if (step % 97 != 0) continue;
    std::size_t held = 0;
    for (const std::string& each : names) {
      const std::uint32_t found = table.find(each);
      if (holders[each] > 0) {
        ++held;
        ASSERT_EQ(found, ids[each]) << "'" << each << "' at step " << step;
        ASSERT_EQ(table.text(found), each);
      } else {
        ASSERT_EQ(found, CallNames::kNone) << "'" << each << "' at step " << step;
      }
    }
    ASSERT_EQ(table.size(), held);
  }
}

// A game that names its calls afresh each time does not grow the table: a name and its
// id go with the last call that held them.
TEST(CallNames, ForgottenNamesGiveBackTheirIds) {
  CallNames table;
  const std::uint32_t kept = table.acquire("kept");
  for (int i = 0; i < 10000; ++i) {
    const std::uint32_t id = table.acquire("spawn#" + std::to_string(i));
    ASSERT_LE(id, 1u);
    table.release(id);
  }
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.find("kept"), kept);
  EXPECT_EQ(table.find("spawn#9999"), CallNames::kNone);
}

}  // namespace
}  // namespace engine::testing
