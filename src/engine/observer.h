#pragma once

// Notifications for tools that watch a run (the simulator's trace, tests). Observers see
// what happened; they must not change the scene from these calls.

#include <string_view>

namespace engine {

class GameObject;
class Component;
class AudioSource;
class VideoPlayer;

class EngineObserver {
 public:
  virtual ~EngineObserver() = default;
  // An object's own active flag changed.
  virtual void on_set_active(const GameObject& /*object*/, bool /*active*/) {}
  // A component's enabled flag changed (not during a build, whose flags are its start).
  virtual void on_set_enabled(const Component& /*component*/, bool /*enabled*/) {}
  // A scene replaced the previous one; called before the new scene's objects wake.
  virtual void on_scene_loaded(std::string_view /*name*/) {}
  virtual void on_audio_play(const AudioSource& /*source*/) {}
  // `what` is the clip's name, or the file location in file mode.
  virtual void on_video_play(const VideoPlayer& /*player*/, std::string_view /*what*/) {}
  virtual void on_video_stop(const VideoPlayer& /*player*/) {}
};

}  // namespace engine
