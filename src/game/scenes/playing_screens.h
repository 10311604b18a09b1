#pragma once

// The playing screen's own objects on the main canvas: the part indicators, the two choice
// panels, the game-over screen with its continue count, the level success screen with its
// rate popup, and the no-connection popup.

#include "engine/engine.h"

namespace game {

class gamemanager;
class partctrl;

void build_part_indicators(engine::Engine& engine, engine::GameObject& canvas, partctrl& part);
void build_choice_panels(engine::Engine& engine, engine::GameObject& canvas, partctrl& part);
void build_gameover(engine::Engine& engine, engine::GameObject& canvas, gamemanager& gm,
                    partctrl& part);
void build_levelsucces(engine::Engine& engine, engine::GameObject& canvas, gamemanager& gm,
                       partctrl& part);
void build_nointernetpopup(engine::Engine& engine, engine::GameObject& canvas, gamemanager& gm);

}  // namespace game
