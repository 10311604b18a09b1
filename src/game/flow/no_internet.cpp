#include "game/flow/no_internet.h"

#include "game/flow/gamemanager.h"
#include "game/playback/choice_cliked.h"
#include "game/playback/partctrl.h"
#include "game/scene_refs.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

partctrl* running_part() {
  auto gm = Datamanager::gm;
  if (!gm || !gm->part) return nullptr;
  auto* part = gm->part.get();
  return part->game_object().active_in_hierarchy() ? part : nullptr;
}

}  // namespace

void noInternet::lostconnection() {
  set_form(true);
}

void noInternet::set_form(bool lost) {
  set_active(nointernet, !lost);
  set_active(lostConnection, lost);
  set_active(home, lost);
  set_active(close, !lost);
}

void noInternet::on_enable() {
  set_form(false);
  if (auto* part = running_part()) part->mutelevelaudio();
}

void noInternet::on_disable() {
  auto* part = running_part();
  if (!part) return;
  part->unmutelevelaudio();
  // The popup may have come up over a choice: both buttons of the two-choice panel are
  // touchable and in full colour again.
  if (!part->s1) return;
  for (std::size_t index : {1u, 0u}) {
    if (index >= part->s1->child_count()) continue;
    if (auto* guard = part->s1->child(index).get_component<ChoiceCliked>()) guard->reset();
  }
}

}  // namespace game
