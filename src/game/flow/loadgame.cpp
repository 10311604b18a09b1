#include "game/flow/loadgame.h"

#include "engine/engine.h"
#include "engine/task.h"
#include "game/game.h"

namespace game {

namespace {

// As fast as the device allows; nothing else changes the pacing afterwards.
constexpr int kTargetFrameRate = 999;
constexpr double kBootPause = 3.0;

}  // namespace

void loadgame::start() {
  asyncOperation = nullptr;
  auto& application = *engine().platform().application;
  application.set_vsync(false);
  application.set_target_frame_rate(kTargetFrameRate);
  start_task(LoadMain());
}

void loadgame::update() {
  if (asyncOperation && loadingBar) loadingBar->set_fill_amount(asyncOperation->progress());
}

engine::Task loadgame::LoadMain() {
  co_await engine::seconds(kBootPause);
  asyncOperation = engine().scenes().load_scene_async(kGameScene);
}

}  // namespace game
