#pragma once

// The level map: a vertically scrolling picture with one button per level, a lock over
// every level not yet reached, a star on every passed level, and the character standing
// at the current level. The first time the player enters a newly reached level the
// character walks from that level's waiting point to its place before the level starts.
//
// The map opens each time its object becomes active and closes itself once a level is
// chosen (`loadlevel`). Members are in declaration order; the scene wires them.
// Arrays: `bridge`, `posBridge`, `Playertarget` entry k belongs to level k + 2,
// `lockimg` entry i covers level i + 2, `starimg` entry i is level i + 1's star. Whatever
// the stored progress says, no entry outside these arrays is ever used.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/task_handle.h"
#include "engine/ui/scroll_rect.h"

namespace game {

class gamemanager;

class levelselector final : public engine::Component {
 public:
  engine::Ref<gamemanager> gm;
  engine::Ref<engine::GameObject> level;
  engine::Ref<engine::GameObject> maincanvas;
  engine::Ref<engine::ScrollRect> sr;
  std::vector<engine::Ref<engine::GameObject>> bridge;
  std::vector<engine::Ref<engine::GameObject>> posBridge;
  std::vector<engine::Ref<engine::GameObject>> Playertarget;
  engine::Ref<engine::GameObject> Playertarget1;
  engine::Ref<engine::GameObject> Girl;
  engine::Ref<engine::GameObject> Blocker;
  engine::Ref<engine::GameObject> popup;
  std::vector<engine::Ref<engine::GameObject>> lockimg;
  std::vector<engine::Ref<engine::GameObject>> starimg;
  std::int32_t lastLevelsucess = 0;
  std::int32_t tempvalue = 0;

  // The level buttons: each passes its level number, 1 to 20.
  void levelbtnclick(std::int32_t levelnumber);
  // Hides the locks of the reached levels and shows the stars of the passed ones.
  void updatelockimg();
  // Waits 2 s, then stops the map music and starts the chosen level.
  engine::Task loading();
  // Hands the chosen level to the game manager and closes the map.
  void loadlevel();
  // The end of the character's walk: its scale back to (1, 1, 1).
  void complete();
  // Scrolls to the current level again.
  void bottomPos();
  void targetComplete();
  void AudOn();
  void AudOff();

 protected:
  void on_enable() override;

 private:
  void scroll_to_current_level();
  // Draws the character just above `image` (a sibling of it).
  void draw_above(const engine::Ref<engine::GameObject>& image);
  void place_character();
};

}  // namespace game
