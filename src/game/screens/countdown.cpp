/*
 * Runs the popup as a chain of one-second ticks. Each showing resets the number to 3, and count()
 * reschedules itself until it reaches 0, then calls the continue handler. Both button handlers
 * share objectoff with the chain to end it.
 */
#include "game/screens/countdown.h"

#include <string>

#include "engine/task.h"
#include "game/flow/gamemanager.h"
#include "game/state/datamanager.h"

namespace game {

void countdown::on_enable() {
  if (countobj) countobj->set_active(false);
  countnumber = 3;
  show_number();
  start_task(delayedinvoke());
  objectoff = false;
}

void countdown::show_number() {
  if (counttext) counttext->set_text(std::to_string(countnumber));
}

// The 3 stays for two seconds, this wait plus the first tick's delay; 2, 1 and 0 follow a second
// apart.
engine::Task countdown::delayedinvoke() {
  co_await engine::seconds(1);
  if (countobj) countobj->set_active(true);
  invoke("count", 1, [this] { count(); });
}

void countdown::count() {
  --countnumber;
  show_number();
  // A tick still pending after a button press stops here, so the game cannot move on twice.
  if (objectoff) return;
  if (countnumber != 0) {
    invoke("count", 1, [this] { count(); });
  } else {
    coinbtnclicked();
  }
}

void countdown::coinbtnclicked() {
  if (!gm) return;
  if (gm->texture) gm->texture->release();
  objectoff = true;
  Datamanager::SaveData();
  if (gm->lodingbar) gm->lodingbar->set_active(true);
  gm->startpart();
  gm->disableredsucces();
  game_object().set_active(false);
}

void countdown::nothanks() {
  objectoff = true;
  if (gm) gm->reloadlevelonwrong();
  game_object().set_active(false);
}

}  // namespace game
