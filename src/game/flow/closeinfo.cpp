/*
 * Hides its object one second after each time it is enabled.
 */
#include "game/flow/closeinfo.h"

#include "engine/game_object.h"

namespace game {

void closeinfo::on_enable() {
  invoke("close", 1.0, [this] { close(); });
}

void closeinfo::close() {
  game_object().set_active(false);
}

}  // namespace game
