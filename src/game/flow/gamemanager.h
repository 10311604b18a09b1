#pragma once

// The one controller of the "Game" scene: starts the game, plays the intro once per
// device, starts levels, plays the tail end after the last level and ends the game.
//
// Members are in declaration order; scene references are wired by the scene builder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/media/assets.h"
#include "engine/media/render_texture.h"
#include "engine/platform/packs.h"
#include "engine/task_group.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace game {

class partctrl;
class SoundManager;
class Levelsucces;
class enablebtnsnime;

class gamemanager final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Count;
  engine::Ref<engine::GameObject> AutoplayParent;
  engine::Ref<engine::GameObject> finalpopup;
  engine::Ref<engine::Text> lvlno;
  std::int32_t counttime = 0;
  engine::Ref<partctrl> part;
  engine::Ref<SoundManager> sm;
  engine::Ref<Levelsucces> Ls;
  engine::Ref<enablebtnsnime> animctrl;
  std::int32_t levelno = 0;
  std::int32_t partno = 0;
  std::int32_t countlevel = 0;
  std::int32_t totallevels = 0;
  engine::Ref<engine::GameObject> intro;
  engine::Ref<engine::GameObject> tailendvideo;
  engine::Ref<engine::GameObject> levelselector;
  engine::Ref<engine::GameObject> maincanvas;
  engine::Ref<engine::GameObject> videocanvas;
  engine::Ref<engine::GameObject> lodingbar;
  engine::Ref<engine::GameObject> SettingsCanvas;
  engine::Ref<engine::GameObject> nointernetpopup;
  engine::Ref<engine::GameObject> downlodingpopup;
  std::string bundelname;
  std::shared_ptr<engine::PackRequest> bundleRequest;
  std::shared_ptr<engine::PackRequest> LocalbundleRequest;
  std::shared_ptr<engine::LevelPack> ab;
  bool bundelloaded = false;
  bool ShouldSendEvents = false;
  std::shared_ptr<engine::RenderTexture> texture;
  engine::Ref<engine::CanvasScaler> videocanvasscaler;
  engine::Ref<engine::CanvasScaler> maincanvasscaler;
  std::vector<std::shared_ptr<engine::Sprite>> bgimg;
  engine::Ref<engine::Image> bgImage;
  bool isCompletedLoading = false;
  std::int32_t AutoDownloadLevelNo = 0;

  // --- Start-up and screens -----------------------------------------------------------
  void startintro();
  void loopreached();
  void enablegameend();
  void loadhomepage();
  void loadingbar(bool flag);
  void disablesucces();
  void disableredsucces();

  // --- Connectivity -------------------------------------------------------------------
  // True when the platform reports the network reachable (mobile data or a local network);
  // asks the reachability report only.
  bool checkinternetconnection();
  void shownointerntpopup(bool state);

  // --- Level and part sequencing ------------------------------------------------------
  // Starts part `partno` of level `levelno` (the tail end after the last level): makes the
  // level's pack ready, then hands the part to the part controller. A later start, or the
  // way home, supersedes it: the superseded start never reaches the part controller.
  void startpart();
  void changepart();
  void changelevel();
  void updatedata();
  void reloadlevelonwrong();
  // Ends every start still waiting for its pack (the player has left for the level map).
  void supersede_starts();
  // Waiting tasks of the start in progress (for tools and tests).
  std::size_t start_task_count() const { return start_tasks_.size(); }

 private:
  engine::Task loadlevelbundel(int start);
  engine::Task download(int start);
  engine::Task WaitForAllLoad(int start);
  engine::Task enum_downloadAndPlay();
  // The delivery's retrieval of a pack fetched on this device before, and the task that
  // files it in its slot when it arrives, whether or not its start still waits for it.
  std::shared_ptr<engine::PackRequest> retrieve_fetched(int level);
  engine::Task filepack(int level, std::shared_ptr<engine::PackRequest> request);
  std::string local_pack_name_;  // the pack LocalbundleRequest retrieves
  // The connection watch of start `start` of `level`, from a connection that is there
  // (`online`) or not; its turns wait for the connection to go and to return.
  engine::Task connectionwatch(int start, int level, bool online);
  // One turn each: waits for the connection to return (to go), and gives whether the watch
  // goes on (wait_guard).
  engine::TaskOf<bool> WaitForNet(int start, int level);
  engine::TaskOf<bool> WaitForNetLose(int start, int level);
  // The connection watch of start `start` of `level` goes on while this holds (see
  // gamemanager_connectivity.cpp).
  bool wait_guard(int start, int level) const;
  void show_lost_connection();
  // Every waiting task of the start in progress; stopped when a later start or the way
  // home supersedes it. The serial stays as a second guard for code that outlives a task.
  engine::TaskGroup start_tasks_{*this};
  engine::TaskHandle all_load_;  // the start's WaitForAllLoad, once started
  int start_serial_ = 0;
  // Fits both canvases to the screen's shape; again whenever the screen changes size (a
  // window resized or turned, full screen).
  void fit_canvases();
  int fitted_width_ = 0, fitted_height_ = 0;

 protected:
  void start() override;
  void update() override;

  void starttailend();
  engine::Task waitfortailend();
};

}  // namespace game
