// The settings screen on the real scene: opened from its template, registered with the
// game manager, switches saved at once and read back after a restart, the home music
// stopping and starting, the four links, and the reference left empty once it closes.

#include <gmock/gmock.h>

#include "around_fixture.h"
#include "engine/ui/animator.h"
#include "engine/ui/rect_transform.h"
#include "game/build_settings.h"
#include "game/screens/settings_ctrl.h"

namespace game::testing {
namespace {

class SettingsScreen : public AroundTest {
 protected:
  // Opens the map, dismisses the run's self-promotion popup and opens the settings from
  // the map's bar; then runs the frame in which the screen starts.
  void open_settings_on_map() {
    open_map();
    tap("parentAd/panel/close");
    tap("levelselector/settings");
    engine->step();
  }
  SettingsCtrl& settings() const { return *at("SettingsCanvas").get_component<SettingsCtrl>(); }
  bool overlay(std::string_view button) const {
    return at("SettingsCanvas/panel/centeronjs/" + std::string(button) + "/Dimeffets")
        .active_self();
  }
  bool animates(std::string_view button) const {
    return at(std::string(button)).get_component<engine::Animator>()->enabled();
  }
  // Plays on until the part shows its choices: the playing screen is up, with nothing
  // over its buttons.
  void show_playing_screen() {
    for (int frame = 0; frame < 60 * 60 && !shown("maincanvas/s1") && !shown("maincanvas/s2");
         ++frame)
      engine->step();
    ASSERT_TRUE(shown("maincanvas/s1") || shown("maincanvas/s2"));
  }
  std::vector<std::string> links() const { return handles.application->opened_urls(); }
};

TEST_F(SettingsScreen, OpensFromItsTemplateAndRegistersWithTheGameManager) {
  launch_at(3, 3);
  EXPECT_FALSE(gm().SettingsCanvas);
  open_settings_on_map();
  ASSERT_TRUE(gm().SettingsCanvas);
  EXPECT_EQ(gm().SettingsCanvas.get(), &at("SettingsCanvas"));
  EXPECT_EQ(at("SettingsCanvas").parent(), nullptr);  // at the top of the scene
  EXPECT_FALSE(overlay("musicBtn"));
  EXPECT_FALSE(overlay("sndBtn"));
  EXPECT_FALSE(overlay("vibrateBtn"));
  auto* group = at("centeronjs").get_component<engine::RectTransform>();
  EXPECT_EQ(group->anchored_position(), (engine::Vec2{0, 0}));
}

TEST_F(SettingsScreen, ClosingDestroysTheScreenAndEmptiesTheReference) {
  launch_at(3, 3);
  open_settings_on_map();
  tap("SettingsCanvas/panel/back");
  EXPECT_FALSE(gm().SettingsCanvas);
  EXPECT_TRUE(engine->find_by_path_tail("SettingsCanvas").empty());
  EXPECT_TRUE(shown("levelselector"));

  tap("levelselector/settings");  // a fresh copy each time
  engine->step();
  EXPECT_TRUE(gm().SettingsCanvas);
}

TEST_F(SettingsScreen, MusicOffStopsTheHomeMusicAtOnceAndIsReadBackAfterARestart) {
  launch_at(3, 3);
  open_settings_on_map();
  ASSERT_TRUE(home_music_playing());
  tap("musicBtn");
  EXPECT_FALSE(home_music_playing());
  EXPECT_FALSE(Datamanager::isMusicOn);
  EXPECT_EQ(prefs->get_int("isMusicOn"), 0);
  EXPECT_TRUE(overlay("musicBtn"));
  EXPECT_FALSE(animates("musicBtn"));

  restart();
  open_map();
  EXPECT_FALSE(home_music_playing());  // the map's music stays off
  tap("parentAd/panel/close");
  tap("levelselector/settings");
  engine->step();
  EXPECT_TRUE(overlay("musicBtn"));
  EXPECT_FALSE(overlay("sndBtn"));
}

TEST_F(SettingsScreen, MusicOnAgainStartsTheHomeMusicFromItsBeginning) {
  launch_at(3, 3);
  open_settings_on_map();
  run_for(1);
  settings().MusicBtnClick();
  settings().MusicBtnClick();
  EXPECT_TRUE(home_music_playing());
  EXPECT_EQ(SoundManager::instance->lelselector->time(), 0);
  EXPECT_EQ(prefs->get_int("isMusicOn"), 1);
  EXPECT_FALSE(overlay("musicBtn"));
  EXPECT_TRUE(animates("musicBtn"));
}

TEST_F(SettingsScreen, MusicOnStartsTheHomeMusicWhicheverScreenIsBehind) {
  launch_at(1, 3, 0, [](engine::PreferenceStore& p) { p.set_int("isMusicOn", 0); });
  ASSERT_TRUE(shown("maincanvas"));  // the level is playing
  show_playing_screen();
  tap("maincanvas/settings");
  engine->step();
  EXPECT_TRUE(overlay("musicBtn"));
  settings().MusicBtnClick();
  EXPECT_TRUE(home_music_playing());
}

TEST_F(SettingsScreen, SoundEffectsAndVibrationAreSavedAtOnceAndSilenceTheClick) {
  launch_at(1, 3);
  open_settings_on_map();
  tap("sndBtn");
  EXPECT_EQ(prefs->get_int("isSoundFx"), 0);
  EXPECT_TRUE(overlay("sndBtn"));
  EXPECT_FALSE(animates("sndBtn"));
  EXPECT_TRUE(home_music_playing());  // the music is not a sound effect
  SoundManager::instance->optionbtn->stop();
  tap("vibrateBtn");  // the click of a button stays silent now
  EXPECT_FALSE(SoundManager::instance->optionbtn->is_playing());
  EXPECT_EQ(prefs->get_int("isVibrate"), 0);
  EXPECT_TRUE(overlay("vibrateBtn"));

  restart();
  show_playing_screen();
  tap("maincanvas/settings");
  engine->step();
  EXPECT_TRUE(overlay("sndBtn"));
  EXPECT_TRUE(overlay("vibrateBtn"));
  EXPECT_FALSE(overlay("musicBtn"));
  settings().SounFxBtnClick();
  settings().VibarteBtnClick();
  EXPECT_EQ(prefs->get_int("isSoundFx"), 1);
  EXPECT_EQ(prefs->get_int("isVibrate"), 1);
  EXPECT_FALSE(overlay("sndBtn"));
  EXPECT_TRUE(animates("vibrateBtn"));
}

TEST_F(SettingsScreen, EachLinkButtonOpensItsBuildSettingAndOtherIndexesNothing) {
  launch_at(3, 3);
  open_settings_on_map();
  namespace bs = build_settings;
  const std::pair<const char*, std::string_view> buttons[] = {
      {"appPage", bs::kAppListingUrl},
      {"privacyPolicy", bs::kPrivacyPolicyUrl},
      {"userAgreement", bs::kUserAgreementUrl},
      {"socialPage", bs::kSocialPageUrl},
  };
  for (const auto& [button, link] : buttons) {
    tap(button);
    ASSERT_FALSE(links().empty());
    EXPECT_EQ(links().back(), link) << button;
  }
  EXPECT_EQ(links().size(), 4u);
  for (int index : {-1, 4, 100}) settings().VistUrls(index);
  EXPECT_EQ(links().size(), 4u);
}

}  // namespace
}  // namespace game::testing
