/*
 * Records the completed level when the screen opens, then lets two cooperating pieces run over the
 * shared gm->counttime. The countdown() steps lower it once a second, while the Levels_autoplay()
 * task waits for it to reach 0 and then acts as a press on Next. The autoplay switch restarts or
 * halts both by resetting the number and cancelling the scheduled step. Next, Retry and Home each
 * tell the manager what to load before they hide the screen.
 */
#include "game/screens/levelsucces.h"

#include <string>

#include "engine/task.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/flow/gamemanager.h"
#include "game/scene_refs.h"
#include "game/screens/enablebtnsnime.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

// Scheduling, cancelling and counting() must share this name, or a pending step would be missed
// and a second chain could start.
constexpr const char* kCountdown = "countdown";

}  // namespace

void Levelsucces::on_enable() {
  // Level 10 has just been completed: the rate popup holds Next and Retry.
  if (Datamanager::Currentlevel == 11) {
    if (Retry) Retry->set_interactable(false);
    if (Next) Next->set_interactable(false);
  }
  if (SoundManager::instance) SoundManager::instance->Levelsucces();
  if (!gm) return;
  if (gm->AutoplayParent) {
    if (auto* image = gm->AutoplayParent->get_component<engine::Image>()) {
      image->set_raycast_target(true);
    }
    if (auto* button = gm->AutoplayParent->get_component<engine::Button>()) {
      button->set_interactable(true);
    }
  }
  // levelno is already one past the completed level: 11 here shows 10.
  lscount = gm->levelno - 1;
  if (gm->lvlno) gm->lvlno->set_text(std::to_string(lscount));
  // The entry is between 0 and 19 once a level has been completed; anything else is not
  // a completed level and marks nothing.
  int entry = Datamanager::Currentlevel - 2;
  if (entry >= 0 && entry < Datamanager::kLevels &&
      static_cast<std::size_t>(entry) < Datamanager::LevelPassed.size()) {
    // Entries count from 0, so completing level 10 (Currentlevel 11) marks entry 9.
    Datamanager::LevelPassed[static_cast<std::size_t>(entry)] = true;
  }
  Datamanager::SaveData();
  // One above the first number shown, because countdown() lowers it before showing it. It has to
  // be set before the task starts: a 0 left from an earlier count would end the wait at once.
  gm->counttime = 4;
  show_switch(Datamanager::isAutoplay);
  start_task(Levels_autoplay());
}

void Levelsucces::show_switch(bool on) {
  set_active(Pos2Obj, !on);
  set_active(Pos1Obj, on);
}

void Levelsucces::show_count() {
  if (!gm || !gm->Count) return;
  if (auto* text = gm->Count->get_component<engine::Text>()) {
    text->set_text(std::to_string(gm->counttime));
  }
}

void Levelsucces::countdown() {
  if (!gm) return;
  --gm->counttime;
  show_count();
  if (gm->counttime > 0 && Datamanager::isAutoplay) {
    invoke(kCountdown, 1, [this] { countdown(); });
  }
}

engine::Task Levelsucces::Levels_autoplay() {
  // The conditions below are read once, when the count reaches 0, so a popup open at that moment
  // cancels the advance instead of delaying it.
  co_await engine::until([this] { return !gm || gm->counttime == 0; });
  if (!gm) co_return;
  bool blocked = !Datamanager::isAutoplay || Datamanager::isLsopen || active(gm->nointernetpopup) ||
                 active(gm->levelselector) || active(RateUspop);
  if (blocked) {
    log("Auto play is STOP here");
    co_return;
  }
  nextbtnclick();
}

void Levelsucces::autoplayClick() {
  if (!gm) return;
  if (Datamanager::isAutoplay) {
    // Stopping at 3 rather than 0 keeps a waiting Levels_autoplay() from moving on.
    gm->counttime = 3;
    show_count();
    Datamanager::isAutoplay = false;
    show_switch(false);
    cancel_invoke(kCountdown);
  } else {
    gm->counttime = 4;
    set_active(RateUspop, false);
    Datamanager::isAutoplay = true;
    show_switch(true);
    // Drops any step still pending, since two chains would lower the number twice a second. From
    // 4, the new chain shows 3 after one second and 0 after four.
    cancel_invoke(kCountdown);
    invoke(kCountdown, 1, [this] { countdown(); });
    start_task(Levels_autoplay());
  }
  Datamanager::SaveData();
}

void Levelsucces::nextbtnclick() {
  if (!gm) return;
  if (gm->videocanvas && !gm->videocanvas->active_in_hierarchy()) gm->videocanvas->set_active(true);
  gm->loadingbar(true);
  gm->changelevel();
  closelevelsucces();
  if (gm && gm->animctrl) gm->animctrl->Disablebtnanime();
}

void Levelsucces::retrybtnclick() {
  if (!gm) return;
  // Steps back from the following level to the completed one, 11 to 10, before the manager is
  // asked to load.
  --gm->levelno;
  if (gm->videocanvas && !gm->videocanvas->active_in_hierarchy()) gm->videocanvas->set_active(true);
  gm->loadingbar(true);
  gm->loopreached();
  gm->disablesucces();
  closelevelsucces();
  if (gm->animctrl) gm->animctrl->Disablebtnanime();
}

void Levelsucces::homebtnclick() {
  if (!gm) return;
  gm->loadhomepage();
  closelevelsucces();
  if (gm->animctrl) gm->animctrl->Disablebtnanime();
}

bool Levelsucces::counting() const {
  return is_invoking(kCountdown);
}

void Levelsucces::closelevelsucces() {
  game_object().set_active(false);
}

}  // namespace game
