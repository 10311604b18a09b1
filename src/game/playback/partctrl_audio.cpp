// The level audio and the clean-up between parts. The level audio follows the music
// setting; the clips' own sound follows the sound-effects setting. Muting for a popup
// never turns on a sound that the settings keep off.

#include "engine/task.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

// Level 1 lets the opening breathe longer before its music comes in.
constexpr double kLevel1AudioDelay = 10;
constexpr double kLevelAudioDelay = 5;

}  // namespace

engine::Task partctrl::playlevelaudio() {
  co_await engine::until(
      [this] { return !gm || !gm->lodingbar || !gm->lodingbar->active_in_hierarchy(); });
  co_await engine::until([this] { return audio && audio->clip; });
  invoke("playaudio", levelno == 1 ? kLevel1AudioDelay : kLevelAudioDelay, [this] { playaudio(); });
}

void partctrl::playaudio() {
  level_audio_due_ = false;  // whatever the setting: music off leaves the source disabled
  if (!Datamanager::isMusicOn || !audio) return;
  audio->set_enabled(true);
  audio->play();
}

void partctrl::disablevideo_audio(int i) {
  auto& self = game_object();
  if (i < 0 || static_cast<std::size_t>(i) >= self.child_count()) return;
  if (auto* player = self.child(static_cast<std::size_t>(i)).get_component<engine::VideoPlayer>()) {
    player->set_direct_audio_mute(0, !Datamanager::isSoundFx);
  }
}

void partctrl::mutelevelaudio() {
  if (Datamanager::isSoundFx) {
    if (auto* player = slot_player(idelvid)) player->set_direct_audio_mute(0, true);
  }
  if (Datamanager::isMusicOn && audio) audio->mute = true;
}

void partctrl::unmutelevelaudio() {
  if (Datamanager::isSoundFx) {
    if (auto* player = slot_player(idelvid)) player->set_direct_audio_mute(0, false);
  }
  if (Datamanager::isMusicOn && audio) audio->mute = false;
}

void partctrl::disableremainingvideos() {
  for (auto* slot : {&r0, &w0, &wrong2, &wroung1loop, &wroung2loop}) {
    if (*slot) (*slot)->set_active(false);
  }
}

void partctrl::cleanvideoarray() {
  cancel_invoke();
  for (auto& clip : partvideos) clip = nullptr;
  if (s1) s1->set_active(false);
  if (s2) s2->set_active(false);
}

}  // namespace game
