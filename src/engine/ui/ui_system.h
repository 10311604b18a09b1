#pragma once

// The UI system: canvases and pointer dispatch. (Being extended: hit testing, canvases.)

#include "engine/ui/pointer.h"

namespace engine {

class Engine;

class UiSystem {
 public:
  explicit UiSystem(Engine& engine) : engine_(engine) {}
  // Delivers one pointer event (the engine's input phase).
  void dispatch(const PointerEvent& event);
  bool multi_touch() const { return multi_touch_; }
  void set_multi_touch(bool on) { multi_touch_ = on; }

 private:
  Engine& engine_;
  bool multi_touch_ = true;
};

}  // namespace engine
