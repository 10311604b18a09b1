/*
 * Each enabling queues a four-second timer whose callback deactivates the object.
 */
#include "game/flow/destoytext.h"

#include "engine/game_object.h"

namespace game {

void destoytext::on_enable() {
  invoke("close", 4.0, [this] { close(); });
}

void destoytext::close() {
  game_object().set_active(false);
}

}  // namespace game
