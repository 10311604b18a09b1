/*
 * Tints a choice button and the picture on its first child; either image may be absent and is then
 * skipped.
 */
#include "game/playback/choice_cliked.h"

#include "engine/game_object.h"
#include "engine/ui/image.h"

namespace game {

namespace {

engine::Image* picture(engine::GameObject& button) {
  return button.child_count() > 0 ? button.child(0).get_component<engine::Image>() : nullptr;
}

}  // namespace

// Changes colour only: the picture's raycast target stays as it was, so greying alone does not
// block another tap.
void ChoiceCliked::OnceChoiceCliked() {
  constexpr engine::Color kGrey{0.7f, 0.7f, 0.7f, 1};
  if (auto* image = game_object().get_component<engine::Image>()) image->set_color(kGrey);
  if (auto* child = picture(game_object())) child->set_color(kGrey);
}

void ChoiceCliked::reset() {
  auto* child = picture(game_object());
  if (child) child->set_raycast_target(true);
  if (auto* image = game_object().get_component<engine::Image>()) {
    image->set_color(engine::Color::white());
  }
  if (child) child->set_color(engine::Color::white());
}

}  // namespace game
