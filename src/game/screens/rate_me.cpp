/*
 * Answers the rate popup: both answers free the success screen's buttons, but Rate hides the popup
 * at once while Close leaves that to GetFalse.
 */
#include "game/screens/rate_me.h"

#include "engine/engine.h"
#include "game/build_settings.h"
#include "game/flow/gamemanager.h"
#include "game/screens/levelsucces.h"
#include "game/screens/outside_links.h"
#include "game/state/datamanager.h"

namespace game {

namespace {
constexpr const char* kCloseParameter = "Close";
}  // namespace

void RateMe::on_enable() {
  // The animator keeps its parameters while hidden; a new showing must not close at once.
  if (Anim) Anim->set_bool(kCloseParameter, false);
}

void RateMe::free_success_buttons() {
  // Without a game manager or its success screen there is nothing to free, and the popup still
  // closes.
  auto gm = Datamanager::gm;
  if (!gm || !gm->Ls) return;
  if (gm->Ls->Retry) gm->Ls->Retry->set_interactable(true);
  if (gm->Ls->Next) gm->Ls->Next->set_interactable(true);
}

void RateMe::RateMebtn() {
  free_success_buttons();
  game_object().set_active(false);
  open_listed_link(engine(), build_settings::kAppListingUrl);
}

void RateMe::Close() {
  free_success_buttons();
  // Only starts the animation; the object must stay active until it has played.
  if (Anim) Anim->set_bool(kCloseParameter, true);
}

void RateMe::GetFalse() {
  game_object().set_active(false);
}

}  // namespace game
