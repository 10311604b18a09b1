#pragma once

// The boot scene's loader: sets the frame pacing for the whole run, waits 3 seconds, then
// loads the "Game" scene in the background while the loading bar shows its progress.

#include <memory>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/task_handle.h"
#include "engine/ui/image.h"

namespace game {

class loadgame final : public engine::Component {
 public:
  // The load of the game scene once requested; none before.
  std::shared_ptr<engine::SceneLoad> asyncOperation;
  // Keeps the fill the scene gives it until the load is requested.
  engine::Ref<engine::Image> loadingBar;

 protected:
  void start() override;
  void update() override;

 private:
  engine::Task LoadMain();
};

}  // namespace game
