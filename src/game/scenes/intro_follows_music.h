#pragma once

// Scene presentation: the intro's soundtrack is music, so it follows the music setting as
// the level audio does; it is muted while music is off, also when the setting changes
// during the intro (the settings screen can be opened over it).

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/media/video_player.h"
#include "game/state/datamanager.h"

namespace game {

class IntroFollowsMusic final : public engine::Component {
 protected:
  // From the first frame: the game manager has loaded the settings by then (it starts
  // first), and no picture nor sound of the intro is out yet.
  void start() override { follow(); }
  void update() override { follow(); }

 private:
  void follow() {
    auto* player = game_object().get_component<engine::VideoPlayer>();
    const bool mute = !Datamanager::isMusicOn;
    if (player && player->direct_audio_mute(0) != mute) player->set_direct_audio_mute(0, mute);
  }
};

}  // namespace game
