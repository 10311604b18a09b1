/*
 * Keeps an image's fill amount within 0 to 1 and a text's font size at 1 or more.
 */
#include <cmath>
#include <string>

#include "engine/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine {

void Image::set_fill_amount(float amount) {
  // Caught first, since NaN would slip through the clamp below.
  if (std::isnan(amount)) {
    log("Image on " + game_object().path() + ": fill amount is not a number; using 0");
    amount = 0;
  }
  fill_amount_ = amount < 0 ? 0 : amount > 1 ? 1 : amount;
}

void Text::set_font_size(int size) {
  if (size < 1) {
    log("Text on " + game_object().path() + ": font size " + std::to_string(size) +
        " is too small; using 1");
    size = 1;
  }
  font_size_ = size;
}

}  // namespace engine
