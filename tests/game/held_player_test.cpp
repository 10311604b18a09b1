// The part controller's waiting tasks hold each slot's video player across their waits: a
// player that is gone (or never there) ends the waiting task with a line naming the slot,
// where a raw pointer would dangle or the part would hang without a word.

#include <gmock/gmock.h>

#include <algorithm>

#include "game/playback/partctrl.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

class HeldPlayers : public PlayTest {
 protected:
  void remove_player(std::string_view slot) {
    auto* object = find(std::string("videocanvas/partctrl/") + std::string(slot));
    ASSERT_NE(object, nullptr) << slot;
    object->get_component<engine::VideoPlayer>()->destroy();
  }
  static std::string gone(std::string_view slot) {
    return "task ended: the video player of 'videocanvas/partctrl/" + std::string(slot) +
           "' is gone";
  }
};

TEST_F(HeldPlayers, AWalkSlotWithoutAPlayerIsNamed) {
  launch_at(2);
  remove_player("walk0");
  ASSERT_TRUE(wait_until([&] { return level_starts() == 1; }, 5));
  EXPECT_TRUE(logged(gone("walk0")));
}

TEST_F(HeldPlayers, APlayerDestroyedWhileItsOutcomeWaitsEndsThatWaitWithALine) {
  launch_at(2);
  ASSERT_TRUE(wait_for_choices());
  tap_choice(0);  // the right clip starts; its task waits for the first pictures
  remove_player("r0");
  engine->step();
  EXPECT_TRUE(logged(gone("r0")));
  run_for(5);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), gone("r0")), 1);
}

TEST_F(HeldPlayers, AnIdlePlayerDestroyedDuringTheHandOversEndsTheirTask) {
  launch_at(2);
  ASSERT_TRUE(wait_for_choices());
  const std::size_t before = part().running_task_count();
  remove_player("idelvid02");
  run_for(15);  // past two hand-over times
  EXPECT_TRUE(logged(gone("idelvid02")));
  EXPECT_LT(part().running_task_count(), before);
}

}  // namespace
}  // namespace game::testing
