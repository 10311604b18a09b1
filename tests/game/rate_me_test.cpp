// The rate popup over the success screen: Rate and Close free Next and Retry at once;
// Close hides the popup when its closing animation ends; every showing starts afresh.

#include "game/screens/rate_me.h"

#include <gtest/gtest.h>

#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "game/build_settings.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

class RatePopup : public GameTest {
 protected:
  static constexpr double kClosing = 0.5;  // seconds of the closing animation

  engine::Button& retry = engine.create_object("Retry").add_component<engine::Button>();
  engine::Button& next = engine.create_object("Next").add_component<engine::Button>();
  engine::GameObject& popup = engine.create_object("RateUspop");
  RateMe& rate = popup.add_component<RateMe>();

  RatePopup() {
    auto& animator = popup.add_component<engine::Animator>();
    animator.add_state("open", {0.3, false, {}, {}});
    animator.add_state("close", {kClosing, false, {{kClosing, [this] { rate.GetFalse(); }}}, {}});
    animator.add_any_state_transition("close", "Close", true);
    rate.Anim = animator;
    rate.retry = retry;
    rate.next = next;
    show();
  }
  // The success screen shows the popup with its buttons held.
  void show() {
    retry.set_interactable(false);
    next.set_interactable(false);
    popup.set_active(true);
    frames(1);
  }
};

TEST_F(RatePopup, RateFreesNextAndRetryHidesThePopupAndOpensTheAppListing) {
  rate.RateMebtn();
  EXPECT_TRUE(retry.interactable());
  EXPECT_TRUE(next.interactable());
  EXPECT_FALSE(popup.active_self());
  EXPECT_EQ(headless.application->opened_urls(),
            std::vector<std::string>{std::string(build_settings::kAppListingUrl)});
}

TEST_F(RatePopup, CloseFreesNextAndRetryAtOnceAndHidesThePopupWhenTheAnimationEnds) {
  rate.Close();
  EXPECT_TRUE(retry.interactable());
  EXPECT_TRUE(next.interactable());
  EXPECT_TRUE(popup.active_self());
  run_for(kClosing - 0.05);
  EXPECT_TRUE(popup.active_self());
  run_for(0.1);
  EXPECT_FALSE(popup.active_self());
  EXPECT_TRUE(headless.application->opened_urls().empty());
}

TEST_F(RatePopup, EachShowingStartsWithCloseOff) {
  rate.Close();
  run_for(1);
  ASSERT_FALSE(popup.active_self());

  show();
  run_for(1);
  EXPECT_TRUE(popup.active_self());
  EXPECT_FALSE(rate.Anim->get_bool("Close"));
  EXPECT_FALSE(next.interactable());  // held until the player answers
}

}  // namespace
}  // namespace game::testing
