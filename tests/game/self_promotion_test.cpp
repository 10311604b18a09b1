// The self-promotion popup on the level map: once per run, again after a restart, and its
// links opened only from the build's list.

#include <gmock/gmock.h>

#include "around_fixture.h"
#include "game/build_settings.h"
#include "game/screens/self_ads.h"

namespace game::testing {
namespace {

class SelfPromotion : public AroundTest {
 protected:
  std::vector<std::string> links() const { return handles.application->opened_urls(); }
};

TEST_F(SelfPromotion, ShowsAtTheFirstOpeningOfTheMapInARunOnly) {
  launch_at(3, 3);
  EXPECT_FALSE(shown("parentAd"));
  open_map();
  engine->step();  // the popup's component starts
  EXPECT_TRUE(shown("parentAd"));
  EXPECT_TRUE(Datamanager::SelfAdsShown);
  tap("parentAd/panel/close");
  EXPECT_FALSE(shown("parentAd"));

  map().levelbtnclick(2);
  gm().loadhomepage();
  engine->step();
  EXPECT_FALSE(shown("parentAd"));

  // Another promotion starting in the same run stays hidden.
  auto& other = engine->create_object("other");
  auto& ads = other.add_component<selfAds>();
  ads.parentAd = engine->create_object("otherAd", &other);
  engine->step();
  EXPECT_FALSE(ads.parentAd->active_self());

  restart();
  open_map();
  engine->step();
  EXPECT_TRUE(shown("parentAd"));
}

TEST_F(SelfPromotion, EachLinkButtonOpensItsBuildLink) {
  launch_at(3, 3);
  open_map();
  engine->step();
  const auto& expected = build_settings::kSelfPromotionUrls;
  for (std::size_t i = 0; i < expected.size(); ++i) tap("promo" + std::to_string(i + 1));
  EXPECT_THAT(links(), ::testing::ElementsAreArray(expected));
}

TEST_F(SelfPromotion, OnlyLinksOfTheBuildAreOpened) {
  launch_at(3, 3);
  open_map();
  auto& ads = *at("levelselector").get_component<selfAds>();
  ads.gotURL(ads.URLs.size());  // past the list
  ads.URLs[0] = "https://example.invalid/elsewhere\nforged line";
  ads.gotURL(0);
  EXPECT_TRUE(links().empty());
  EXPECT_THAT(lines, ::testing::Contains(
                         "outside link \"https://example.invalid/elsewhere\\nforged line\" is not "
                         "one of the build's links; not opened"));
}

}  // namespace
}  // namespace game::testing
