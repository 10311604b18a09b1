#pragma once

// Pieces the screens around the game share: a root canvas made of a given object (for
// templates, whose root the engine makes) and a looping pulse for animators.

#include <string>

#include "engine/engine.h"
#include "engine/ui/animator.h"
#include "engine/ui/image.h"

namespace game::ui {

// Makes `object` a root canvas for the 1080 x 1920 reference resolution.
engine::GameObject& make_canvas(engine::GameObject& object, int sort_order);

// A looping clip of `period` seconds that pulses `image`'s opacity between `low` and 1.
engine::AnimationClip pulse(engine::Image& image, double period, float low);

}  // namespace game::ui
