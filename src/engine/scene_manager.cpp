#include "engine/scene_manager.h"

#include "engine/engine.h"

namespace engine {

void SceneManager::register_scene(std::string name, SceneBuilder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::has_scene(std::string_view name) const {
  return builders_.contains(name);
}

bool SceneManager::load_scene(std::string_view name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    engine_.log("no scene named '" + std::string(name) + "' is registered");
    return false;
  }
  SceneBuilder builder = it->second;  // the builder may register scenes itself
  engine_.replace_scene();
  active_ = std::string(name);
  // Observers hear of the scene before anything in it runs, so what its objects do on
  // waking reads as happening in it.
  for (auto* observer : engine_.observers()) observer->on_scene_loaded(active_);
  engine_.begin_build();
  builder(engine_);
  engine_.end_build();
  return true;
}

std::shared_ptr<SceneLoad> SceneManager::load_scene_async(std::string_view name) {
  if (!has_scene(name)) {
    engine_.log("no scene named '" + std::string(name) + "' is registered");
    return nullptr;
  }
  pending_ = std::make_shared<SceneLoad>(std::string(name));
  return pending_;
}

void SceneManager::advance() {
  if (!pending_) return;
  auto load = pending_;
  ++load->frames_;
  load->progress_ =
      std::min(1.0f, static_cast<float>(load->frames_) / static_cast<float>(load_frames_));
  if (load->frames_ < load_frames_) return;
  pending_.reset();
  load->done_ = true;
  load_scene(load->scene());
}

}  // namespace engine
