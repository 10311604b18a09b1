/*
 * Deals the x positions a choice panel's buttons already have back out among them each time the
 * component is enabled. Places are read before any button is moved, so repeated showings reuse the
 * same set of positions.
 */
#include "game/playback/swapbuttons.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/ui/rect_transform.h"

namespace game {

namespace {

engine::RectTransform* rect(const engine::Ref<engine::GameObject>& object) {
  return object ? object->get_component<engine::RectTransform>() : nullptr;
}

float x_of(const engine::Ref<engine::GameObject>& object) {
  auto* r = rect(object);
  return r ? r->anchored_position().x : 0;
}

void set_x(const engine::Ref<engine::GameObject>& object, float x) {
  if (auto* r = rect(object)) r->set_anchored_position({x, r->anchored_position().y});
}

}  // namespace

void swapbuttons::on_enable() {
  if (is3optn) {
    shuffle_three();
  } else {
    shuffle_two();
  }
}

void swapbuttons::shuffle_two() {
  random = engine().random().range(0, 2);
  btn1xpos = x_of(btn1);
  btn2xpos = x_of(btn2);
  // A draw of 1 leaves both buttons where they are, which is the other of the two arrangements.
  if (random == 0) {
    set_x(btn1, btn2xpos);
    set_x(btn2, btn1xpos);
  }
}

void swapbuttons::shuffle_three() {
  f = {x_of(btns1), x_of(btns2), x_of(btns3)};
  listno.clear();
  while (listno.size() < 3) {
    random = engine().random().range(0, 3);
    // Draws again until the index is new, so `listno` ends as a permutation of 0, 1 and 2. With
    // {2, 0, 1}, btns1 takes the old x of btns3, btns2 that of btns1 and btns3 that of btns2.
    while (std::find(listno.begin(), listno.end(), random) != listno.end()) {
      random = engine().random().range(0, 3);
    }
    listno.push_back(random);
  }
  btnset3 = {btns1, btns2, btns3};
  auto* row = rect(btn1);
  for (i = 0; i < 3; ++i) {
    auto* r = rect(btnset3[static_cast<std::size_t>(i)]);
    if (!r) continue;
    // The three share the height of `btn1` when it has a rect; otherwise each keeps its own.
    float y = row ? row->anchored_position().y : r->anchored_position().y;
    r->set_anchored_position({f[static_cast<std::size_t>(listno[static_cast<std::size_t>(i)])], y});
  }
  listno.clear();
}

}  // namespace game
