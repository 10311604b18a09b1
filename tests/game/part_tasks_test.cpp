// The part controller's waiting tasks belong to their part: the next part start stops
// whatever the last one still had waiting, so the count never grows from part to part.

#include <gmock/gmock.h>

#include "game/playback/partctrl.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

class PartTasks : public PlayTest {};

TEST_F(PartTasks, APartStartStopsTheTasksTheLastPartLeftWaiting) {
  // Part 1's idle clip outlives the choice, so its hand-over wait is still pending when
  // part 2 starts.
  catalog = [](std::string_view pack) {
    auto contents = synthetic_pack(pack);
    if (!contents) return contents;
    for (auto& clip : contents->videos) {
      if (clip.name == "Level3Part1_idelvid") {
        clip.frame_count = static_cast<long>(30 * clip.frame_rate);
      }
    }
    return contents;
  };
  launch_at(3);
  ASSERT_TRUE(wait_for_choices());
  const std::size_t part_one = part().running_task_count();
  tap_choice(0);
  ASSERT_TRUE(wait_until([&] { return gm().partno == 2 && panel() != nullptr; }, 40));
  EXPECT_EQ(part().running_task_count(), part_one);
  tap_choice(0);
  ASSERT_TRUE(wait_until([&] { return gm().partno == 3 && panel() != nullptr; }, 40));
  EXPECT_EQ(part().running_task_count(), part_one);
}

}  // namespace
}  // namespace game::testing
