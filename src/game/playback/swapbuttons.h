#pragma once

// The position shuffler of a choice panel: every time the panel is shown its buttons take
// new horizontal places, so that the right choice is not always in the same place. Each
// arrangement is equally likely (2 for two buttons, 6 for three), drawn from the engine's
// shared random generator.

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"

namespace game {

class swapbuttons final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> btn1;
  engine::Ref<engine::GameObject> btn2;
  engine::Ref<engine::GameObject> btns1;
  engine::Ref<engine::GameObject> btns2;
  engine::Ref<engine::GameObject> btns3;
  bool is3optn = false;
  std::vector<engine::Ref<engine::GameObject>> btnset3 =
      std::vector<engine::Ref<engine::GameObject>>(3);
  std::vector<float> f = std::vector<float>(3);
  std::vector<std::int32_t> listno;
  std::int32_t i = 0;
  std::int32_t random = 0;
  float btn1xpos = 0;
  float btn2xpos = 0;

 protected:
  void on_enable() override;

 private:
  void shuffle_two();
  void shuffle_three();
};

}  // namespace game
