#pragma once

// The continue popup of the game-over screen: a number counts down from 3 and at 0 the
// lost part plays again, exactly as if the player had pressed continue. No thanks starts
// the level again from its first part. The game moves on once per showing.

#include <cstdint>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/task_handle.h"
#include "engine/ui/text.h"

namespace game {

class gamemanager;

class countdown final : public engine::Component {
 public:
  engine::Ref<gamemanager> gm;
  bool objectoff = false;
  std::int32_t countnumber = 3;
  engine::Ref<engine::Text> counttext;
  engine::Ref<engine::GameObject> countobj;

  void coinbtnclicked();
  void nothanks();
  void count();

 protected:
  void on_enable() override;

 private:
  engine::Task delayedinvoke();
  void show_number();
};

}  // namespace game
