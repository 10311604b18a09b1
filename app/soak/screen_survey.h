#pragma once

// What the player can do on the screen of the "Game" scene at this moment: the buttons
// that move the game on and that a tap at their centre really reaches through the UI's
// hit testing (not hidden under a backdrop, not switched off).

#include <string>
#include <vector>

#include "engine/engine.h"

namespace soak {

// Why a button moves the game on; the random player weighs them.
enum class WayKind {
  Choice,    // a choice of the panel on screen
  Continue,  // the game-over screen's continue or no thanks
  Success,   // the success screen's Next, Retry or Home
  Map,       // an unlocked level on the level map
  Ok,        // the final popup's OK, and the answers of popups that hold the game
             // (rate, no connection, locked level, self-promotion, settings back, skip)
};

struct Way {
  WayKind kind;
  std::string path;   // the object's whole path, which names it for `tap`
  std::string label;  // for choices: right, wrong or wrong2
};

// A tap at the centre of `object` reaches it: the centre is on the screen, the click
// receiver of the topmost target under that point is the object's own receiver, and a
// button there is interactable.
bool reachable(engine::Engine& engine, engine::GameObject& object);
// What a tap at the centre of `object` hits instead (its path), or "nothing".
std::string what_covers(engine::Engine& engine, engine::GameObject& object);

struct Survey {
  std::vector<Way> ways;  // reachable buttons that move the game on
  // Screens that must offer their own buttons whatever else is up, with what is wrong
  // with them (empty when nothing is): a choice panel whose choices are covered, the
  // success screen without Home or the autoplay switch, and so on.
  std::vector<std::string> faults;
  bool settings_open = false;
};

Survey survey(engine::Engine& engine);

}  // namespace soak
