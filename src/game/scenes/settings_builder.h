#pragma once

// The settings screen's template and the buttons that open it. The template is built
// afresh each time the screen opens and destroyed when it closes.

#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "game/scenes/ui_builder.h"

namespace game {

// "SettingsCanvas": switches for music, sound effects and vibration with their dimming
// overlays, four link buttons and a back button, on a canvas above the map.
engine::Prefab settings_template();

// A "settings" button that opens the settings screen (SpwanCanvas).
engine::GameObject& build_settings_button(engine::Engine& engine, engine::GameObject& parent,
                                          const ui::Placement& placement);

}  // namespace game
