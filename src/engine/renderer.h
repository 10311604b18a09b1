#pragma once

namespace engine {

class Engine;

// Draws the UI and media model; the window build supplies one, the headless build none.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void render(Engine& engine) = 0;
};

}  // namespace engine
