// The rate popup after level 10, on the real scene: Rate and Close free Next and Retry at
// once; Close hides the popup when its closing animation ends; every showing starts
// afresh.

#include "game/screens/rate_me.h"

#include <gtest/gtest.h>

#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "game/build_settings.h"
#include "play_fixture.h"

namespace game::testing {
namespace {

constexpr const char* kPopup = "maincanvas/levelsucces/RateUspop";
constexpr double kClosing = 0.4;  // seconds of the popup's closing animation

class RatePopup : public PlayTest {
 protected:
  // Completes level 10 and waits for the popup, shown at the end of the screen's entrance.
  void complete_level_ten() {
    launch_at(10, [](engine::PreferenceStore& p) { p.set_int("isAutoplay", 0); });
    play_to_part(3);
    tap_choice(0);
    ASSERT_TRUE(wait_until([&] { return active(kPopup); }, 60));
  }
  bool usable(const char* button) const {
    return find(std::string("maincanvas/levelsucces/panel/") + button)
        ->get_component<engine::Button>()
        ->interactable();
  }
  RateMe& rate() const { return *find(kPopup)->get_component<RateMe>(); }
  std::vector<std::string> links() const { return handles.application->opened_urls(); }
};

TEST_F(RatePopup, RateFreesNextAndRetryHidesThePopupAndOpensTheAppListing) {
  complete_level_ten();
  ASSERT_FALSE(usable("Next"));
  ASSERT_FALSE(usable("Retry"));
  tap(std::string(kPopup) + "/panel/Rate");
  EXPECT_TRUE(usable("Next"));
  EXPECT_TRUE(usable("Retry"));
  EXPECT_FALSE(active(kPopup));
  EXPECT_TRUE(active("maincanvas/levelsucces"));  // the success screen stays open behind
  EXPECT_EQ(links(), std::vector<std::string>{std::string(build_settings::kAppListingUrl)});
}

TEST_F(RatePopup, CloseFreesNextAndRetryAtOnceAndHidesThePopupWhenItsAnimationEnds) {
  complete_level_ten();
  tap(std::string(kPopup) + "/panel/Close");
  EXPECT_TRUE(usable("Next"));
  EXPECT_TRUE(usable("Retry"));
  EXPECT_TRUE(active(kPopup));  // closing
  run_for(kClosing - 0.05);
  EXPECT_TRUE(active(kPopup));
  run_for(0.1);
  EXPECT_FALSE(active(kPopup));
  EXPECT_TRUE(links().empty());
}

TEST_F(RatePopup, EachShowingStartsWithCloseOff) {
  complete_level_ten();
  rate().Close();
  run_for(1);
  ASSERT_FALSE(active(kPopup));

  find(kPopup)->set_active(true);  // shown again, as after level 10 played once more
  run_for(1);
  EXPECT_TRUE(active(kPopup));
  EXPECT_FALSE(rate().Anim->get_bool("Close"));
  EXPECT_EQ(rate().Anim->current_state(), "open");
}

}  // namespace
}  // namespace game::testing
