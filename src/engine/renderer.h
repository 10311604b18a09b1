#pragma once

namespace engine {

class Engine;

// Draws the UI and media model; the window build supplies one, the headless build none.
// Drawing only reads the model: a renderer sees the engine as const.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void render(const Engine& engine) = 0;
};

}  // namespace engine
