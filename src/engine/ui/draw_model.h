#pragma once

// What a renderer reads off the UI model besides the draw list, so that every renderer
// (the window's, the page's) draws the same looks from the same data.

#include <optional>
#include <string>

#include "engine/math.h"
#include "engine/ui/ui_system.h"

namespace engine {

// The renderers' own colours: what they draw where the model has no picture to show (a clip
// before its first picture, a picture not loaded, a notice of the renderer's).
namespace fallback_colors {
inline constexpr Color kStillFrame{0.10f, 0.12f, 0.17f, 1};
inline constexpr Color kStillFrameText{0.78f, 0.80f, 0.86f, 1};
inline constexpr Color kPlaceholder{0.20f, 0.24f, 0.32f, 1};
inline constexpr Color kNoticeBack{0.07f, 0.08f, 0.11f, 0.92f};
inline constexpr Color kNoticeText{0.98f, 0.96f, 0.90f, 1};
}  // namespace fallback_colors

class GameObject;
class RawImage;
class VideoPlayer;

// The tint of a button's state (normal, pressed, highlighted, not interactable), from the
// nearest enabled button on the object or above it; white without one.
Color state_tint(const GameObject& object, const UiSystem& ui);

// Output pixels per unit of the object's own rectangle, for sizes given in those units
// (corner radii, outlines, font sizes).
float units_to_pixels(const GameObject& object, const Rect& screen);

// Degrees clockwise on screen: the object's and its parents' rotations up to the canvas
// that draws it (counter-clockwise in the engine, whose y axis points up).
float screen_rotation(const GameObject& object);

// The viewport of the nearest enabled scroll view above the object, in screen pixels
// (y up): what of the object may be seen.
std::optional<Rect> scroll_clip(const GameObject& object);

// Whether the item paints every pixel of a `width` x `height` output opaquely, so that
// nothing drawn before it can be seen (a renderer may start drawing there).
bool covers_output(const UiDrawItem& item, const UiSystem& ui, int width, int height);

// Whether the item dims the screen: a translucent plain image over the output's whole
// height and most of its width (in a landscape window the screens are a portrait column),
// the backdrop of a popup or of the loading overlay.
bool dims_output(const UiDrawItem& item, const UiSystem& ui, int width, int height);

// A clip slot's player: the one on the raw image's object drawing into its texture; null
// for a raw image that is not a slot.
const VideoPlayer* slot_player(const RawImage& raw);

// The clip's name, or the last part of the file location in file mode, for a still frame.
std::string clip_name(const VideoPlayer& player);

}  // namespace engine
