#pragma once

// What reaches outside the game: the share button, the self-promotion popup, the rate
// popup and the push registration.

#include "engine/engine.h"
#include "game/scenes/ui_builder.h"

namespace game {

// A "shareButton" with its Native_share.
engine::GameObject& build_share_button(engine::Engine& engine, engine::GameObject& parent,
                                       const ui::Placement& placement);

// The self-promotion popup "parentAd" under `screen`, one link button per self-promotion
// link of the build and a close button; `screen` gets the selfAds that shows it once per
// run, when `screen` first starts.
engine::GameObject& build_self_promotion(engine::Engine& engine, engine::GameObject& screen);

// The rate popup's content on `popup` (the success screen's): its RateMe with the
// animator (an opening and a 0.4 s closing that ends in GetFalse), and the "Rate" and
// "Close" buttons on its panel (child 0).
void build_rate_popup(engine::Engine& engine, engine::GameObject& popup);

// The "PushMessage" object: push registration for the life of the scene.
engine::GameObject& build_push_registration(engine::Engine& engine);

}  // namespace game
