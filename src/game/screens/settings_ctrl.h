#pragma once

// The settings screen: switches for music, sound effects and vibration, saved at once;
// four outside links; a back button that destroys the screen. It is built from its
// template when opened (SpwanCanvas) and registers itself as the game manager's
// `SettingsCanvas` when it starts. Members are in declaration order; the template wires
// them.

#include <array>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"

namespace game {

class SettingsCtrl final : public engine::Component {
 public:
  // Dimming overlays, shown exactly while their setting is off: music, sound effects,
  // vibration.
  std::array<engine::Ref<engine::GameObject>, 3> Dimeffets;
  engine::Ref<engine::GameObject> musicBtn;
  engine::Ref<engine::GameObject> sndBtn;
  engine::Ref<engine::GameObject> vibrateBtn;
  engine::Ref<engine::GameObject> centeronjs;

  void MusicBtnClick();
  void SounFxBtnClick();
  void VibarteBtnClick();
  // 0 the app listing, 1 the privacy policy, 2 the user agreement, 3 the social page;
  // any other index does nothing.
  void VistUrls(int i);
  void GobackHome();
  void ShowValuesMusic(bool bo);
  void ShowValuesSound(bool bo);
  void ShowValuesVibrate(bool bo);

 protected:
  void start() override;
};

}  // namespace game
