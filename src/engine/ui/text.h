#pragma once

// A line or block of text drawn inside the object's rectangle. Texts do not catch
// pointer presses unless made raycast targets.

#include <string>

#include "engine/ui/graphic.h"

namespace engine {

class Text final : public Graphic {
 public:
  enum class Alignment { Left, Center, Right };

  Text() : Graphic(false) {}

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  int font_size() const { return font_size_; }
  void set_font_size(int size);  // at least 1
  Alignment alignment() const { return alignment_; }
  void set_alignment(Alignment alignment) { alignment_ = alignment; }
  bool bold() const { return bold_; }
  void set_bold(bool on) { bold_ = on; }

 private:
  std::string text_;
  int font_size_ = 14;
  Alignment alignment_ = Alignment::Center;
  bool bold_ = false;
};

}  // namespace engine
