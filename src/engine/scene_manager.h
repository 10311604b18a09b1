#pragma once

// Scenes are built in code by builder functions registered under a name.
//
// Loading a scene destroys every root object except those kept with
// `dont_destroy_on_load`, then runs the builder. Awake and on_enable of everything the
// builder makes run after it has finished, so builders can wire references freely.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Engine;
class GameObject;

using SceneBuilder = std::function<void(Engine&)>;

// A pending asynchronous load. Progress runs from 0 to 1; at 1 the scene has replaced
// the previous one.
class SceneLoad {
 public:
  explicit SceneLoad(std::string scene) : scene_(std::move(scene)) {}
  const std::string& scene() const { return scene_; }
  float progress() const { return progress_; }
  bool done() const { return done_; }

 private:
  friend class SceneManager;
  std::string scene_;
  float progress_ = 0;
  bool done_ = false;
  int frames_ = 0;
};

// A template: `instantiate` makes its root object and lets `build` fill it in.
struct Prefab {
  std::string name;
  std::function<void(GameObject& root)> build;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine) : engine_(engine) {}

  void register_scene(std::string name, SceneBuilder builder);
  bool has_scene(std::string_view name) const;
  const std::string& active_scene() const { return active_; }

  // Replaces the current scene now. Returns false (and logs) for an unknown name.
  bool load_scene(std::string_view name);
  // Replaces the current scene after `load_frames` frames; null (and a log line) for an
  // unknown name. A newer request supersedes a pending one.
  std::shared_ptr<SceneLoad> load_scene_async(std::string_view name);
  // Frames an asynchronous load takes (at least 1).
  void set_load_frames(int frames) { load_frames_ = frames < 1 ? 1 : frames; }

  // Moves pending loads on; called once a frame by the engine.
  void advance();

 private:
  Engine& engine_;
  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::string active_;
  std::shared_ptr<SceneLoad> pending_;
  int load_frames_ = 10;
};

}  // namespace engine
