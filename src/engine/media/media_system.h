#pragma once

// The media system: advances every video player and audio source once a frame.
// (Being extended: players, sources, the decoding seam.)

namespace engine {

class Engine;

class MediaSystem {
 public:
  explicit MediaSystem(Engine& engine) : engine_(engine) {}
  // Moves frame indexes on and fires loop-point notifications (the engine's media phase).
  void advance(double now, double delta);

 private:
  Engine& engine_;
};

}  // namespace engine
