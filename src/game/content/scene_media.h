#pragma once

// The media that the scenes themselves carry (everything else comes from the shipped
// media folder or from level packs): the intro, level 1's audio and button pictures,
// the level backgrounds and the interface sounds.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/assets.h"

namespace game {

struct SceneMedia {
  std::shared_ptr<engine::VideoClip> intro;
  std::shared_ptr<engine::AudioClip> level1bg;
  std::vector<std::shared_ptr<engine::Sprite>> level1imgs;
  std::vector<std::shared_ptr<engine::Sprite>> backgrounds;  // entry level - 1
  // By the sound holder's member names: "gameover", "optionbtn", "rightclick",
  // "lelselector", "levelsucess01", "levelsucess02".
  std::map<std::string, std::shared_ptr<engine::AudioClip>> sounds;
};

}  // namespace game
