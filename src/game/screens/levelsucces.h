#pragma once

// The level success screen: records the completed level, offers Next, Retry and Home,
// and with autoplay on counts 3, 2, 1, 0 and moves on to the following level by itself,
// unless another screen or popup is in the way. After level 10 it holds Next and Retry
// until the rate popup has been answered.
//
// Its presentation (enablebtnsnime and the screen's entrance animation) starts the count.

#include <cstdint>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/task_handle.h"
#include "engine/ui/button.h"

namespace game {

class gamemanager;

class Levelsucces final : public engine::Component {
 public:
  engine::Ref<gamemanager> gm;
  std::int32_t lscount = 0;
  engine::Ref<engine::GameObject> RateUspop;
  engine::Ref<engine::Button> Retry;
  engine::Ref<engine::Button> Next;
  engine::Ref<engine::GameObject> Pos1Obj;
  engine::Ref<engine::GameObject> Pos2Obj;

  void nextbtnclick();
  void retrybtnclick();
  void homebtnclick();
  void autoplayClick();
  void countdown();
  void closelevelsucces();
  // A countdown step is scheduled.
  bool counting() const;

 protected:
  void on_enable() override;

 private:
  engine::Task Levels_autoplay();
  void show_switch(bool on);
  void show_count();
};

}  // namespace game
