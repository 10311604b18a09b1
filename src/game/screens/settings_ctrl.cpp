/*
 * Keeps the settings screen, the flags in Datamanager and the stored preferences in step. start()
 * sets the overlays from the flags. After that, each switch flips its flag, updates its overlay
 * and animator through flip(), and saves. Music also acts on the sound holder right away, while
 * the other two flags are simply read when needed.
 */
#include "game/screens/settings_ctrl.h"

#include <string_view>

#include "engine/engine.h"
#include "engine/ui/animator.h"
#include "engine/ui/rect_transform.h"
#include "game/build_settings.h"
#include "game/flow/gamemanager.h"
#include "game/screens/outside_links.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

void set_active(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->set_active(active);
}

void set_animator_enabled(const engine::Ref<engine::GameObject>& object, bool enabled) {
  if (!object) return;
  if (auto* animator = object->get_component<engine::Animator>()) animator->set_enabled(enabled);
}

// Flips one setting: its overlay shows while it is off, its switch animates while it is on.
void flip(bool& setting, const engine::Ref<engine::GameObject>& overlay,
          const engine::Ref<engine::GameObject>& button) {
  // Flipped first, since both lines below use the new value: from on to off, the overlay appears
  // and the animator stops.
  setting = !setting;
  set_active(overlay, !setting);
  set_animator_enabled(button, setting);
}

}  // namespace

void SettingsCtrl::start() {
  if (Datamanager::gm)
    Datamanager::gm->SettingsCanvas = engine::Ref<engine::GameObject>(game_object());
  // The argument says whether to show the overlay, hence the negation: music on passes false and
  // hides it.
  ShowValuesMusic(!Datamanager::isMusicOn);
  ShowValuesSound(!Datamanager::isSoundFx);
  ShowValuesVibrate(!Datamanager::isVibrate);
  if (centeronjs) {
    if (auto* rect = centeronjs->get_component<engine::RectTransform>()) {
      // Keeps x and sets only y to 0.
      rect->set_anchored_position({rect->anchored_position().x, 0});
    }
  }
}

void SettingsCtrl::MusicBtnClick() {
  flip(Datamanager::isMusicOn, Dimeffets[0], musicBtn);
  // Comes after the flip because startAud_Home checks isMusicOn itself and would stay silent on
  // the old value.
  if (SoundManager::instance) {
    if (Datamanager::isMusicOn) {
      SoundManager::instance->startAud_Home();
    } else if (SoundManager::instance->lelselector) {
      SoundManager::instance->lelselector->stop();
    }
  }
  Datamanager::SaveData();
}

void SettingsCtrl::SounFxBtnClick() {
  flip(Datamanager::isSoundFx, Dimeffets[1], sndBtn);
  Datamanager::SaveData();
}

void SettingsCtrl::VibarteBtnClick() {
  flip(Datamanager::isVibrate, Dimeffets[2], vibrateBtn);
  Datamanager::SaveData();
}

void SettingsCtrl::VistUrls(int i) {
  namespace bs = build_settings;
  constexpr std::string_view kLinks[] = {bs::kAppListingUrl, bs::kPrivacyPolicyUrl,
                                         bs::kUserAgreementUrl, bs::kSocialPageUrl};
  // The four links take 0 to 3, so -1 and 4 both return here. The order of kLinks is the meaning
  // of the index.
  if (i < 0 || i >= static_cast<int>(std::size(kLinks))) return;
  open_listed_link(engine(), kLinks[i]);
}

void SettingsCtrl::GobackHome() {
  game_object().destroy();
}

void SettingsCtrl::ShowValuesMusic(bool bo) {
  set_active(Dimeffets[0], bo);
}
void SettingsCtrl::ShowValuesSound(bool bo) {
  set_active(Dimeffets[1], bo);
}
void SettingsCtrl::ShowValuesVibrate(bool bo) {
  set_active(Dimeffets[2], bo);
}

}  // namespace game
