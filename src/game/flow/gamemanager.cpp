/*
 * Brings the game up, takes level starts through the intro step, and runs the tail end and the way
 * to the level map. `start` loads the saved progress and calls `startintro`, which reaches
 * `loopreached` at once or after the intro's length; `loopreached` resets the screen and calls
 * `startpart`. The level map enters by the same `startintro`. The tail end waits in a task for its
 * first picture and finishes in `enablegameend`. These paths share `levelno`, `partno` and the
 * loading bar.
 */
#include "game/flow/gamemanager.h"

#include <cmath>
#include <string>

#include "engine/media/video_player.h"
#include "engine/task.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/ui_system.h"
#include "game/playback/partctrl.h"
#include "game/scene_refs.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

constexpr const char* kIntroPlayedKey = "introplayed";
constexpr const char* kTailEndAsset = "tailendvideo";
// How long past its length a tail-end video may take to show its first picture.
constexpr double kTailEndGrace = 5;

// Child `index` of a part indicator: 0 is the tick, 1 the cross.
void set_child_active(const engine::Ref<engine::GameObject>& object, std::size_t index,
                      bool active) {
  // An indicator without a child at this index is skipped.
  if (object && index < object->child_count()) object->child(index).set_active(active);
}

}  // namespace

// [SECTION] Start-up -------------------------------------------------------------------

void gamemanager::start() {
  // Published before anything else, since other components reach the manager through
  // `Datamanager::gm` and do nothing while it is empty.
  Datamanager::gm = engine::Ref<gamemanager>(this);
  // The level number is appended to this prefix: level 5's pack key is "set5".
  bundelname = "set";
  // `attach` hands over the preferences and the logger, so it has to come before `Loaddata`.
  Datamanager::attach(engine().preferences(), &engine().logger());
  Datamanager::Loaddata();
  countlevel = Datamanager::Highestlevel;
  levelno = Datamanager::Currentlevel;
  // This value does not last: `loopreached` sets `partno` to 1 before the first part starts.
  partno = Datamanager::Currentpart;

  auto& platform = engine().platform();
  platform.device->set_sleep_timeout(engine::kSleepNever);

  if (part) {
    set_active(part->succes2, false);
    set_active(part->succes1, false);
    set_active(part->succes3, false);
    set_active(part->levelsucces, false);
  }
  // Must be set before `startintro`. `loopreached` compares `levelno` with it, and a total of 0
  // would send every saved level back to 1.
  totallevels = 20;

  fit_canvases();

  engine().ui().set_multi_touch(false);
  startintro();
}

void gamemanager::fit_canvases() {
  const auto& device = engine().platform().device;
  fitted_width_ = device->screen_width();
  fitted_height_ = device->screen_height();
  // Tall phones fit the reference width; squarer screens (tablets) fit its height.
  if (fitted_width_ == 0) return;
  double ratio =
      std::fabs(static_cast<double>(fitted_height_) / static_cast<double>(fitted_width_));
  // 1920 by 1080 gives about 1.78 and matches the width (0); 2048 by 1536 gives about 1.33 and
  // matches the height (1).
  float match = ratio <= 1.5 ? 1.0f : 0.0f;
  if (videocanvasscaler) videocanvasscaler->set_match_width_or_height(match);
  if (maincanvasscaler) maincanvasscaler->set_match_width_or_height(match);
}

// `fit_canvases` records the size it was given even when the width is 0, so each change of size is
// handled once and not on every frame.
void gamemanager::update() {
  const auto& device = engine().platform().device;
  if (device->screen_width() != fitted_width_ || device->screen_height() != fitted_height_)
    fit_canvases();
}

// Once the intro is gone or its key is stored, this is a direct call to `loopreached`, which is
// how levels chosen on the map start. Without a video player the delay is 0.
void gamemanager::startintro() {
  if (!intro || engine().preferences().has(kIntroPlayedKey)) {
    loopreached();
    return;
  }
  auto* player = intro->get_component<engine::VideoPlayer>();
  double length = player ? player->length() : 0;
  invoke("loopreached", length, [this] { loopreached(); });
}

void gamemanager::loopreached() {
  if (bgImage) bgImage->set_color(engine::Color::white());
  if (texture) texture->release();
  // `loopreached` may be called directly while the delayed call is still pending; without the
  // cancel it would run a second time and restart the part.
  cancel_invoke("loopreached");
  auto& prefs = engine().preferences();
  if (!prefs.has(kIntroPlayedKey)) prefs.set_int(kIntroPlayedKey, 1);
  if (intro) intro->destroy();
  set_active(lodingbar, true);
  partno = 1;
  // A level outside 1 to `totallevels`, such as 0 or 21, falls back to level 1.
  if (levelno <= 0 || levelno > totallevels) levelno = 1;
  if (part && part->audio) part->audio->clip = nullptr;
  disablesucces();
  startpart();
}

// [SECTION] Tail end -------------------------------------------------------------------

void gamemanager::starttailend() {
  if (bgImage) bgImage->set_color(engine::Color::black());
  // With `levelno` at 21 this asks for level 20. It runs before `Ab` is read for the clip.
  Datamanager::retunbundel(levelno - 1);
  std::shared_ptr<engine::VideoClip> clip;
  if (!Datamanager::is_empty(Datamanager::Ab)) clip = Datamanager::Ab->load_video(kTailEndAsset);
  auto* player = tailendvideo ? tailendvideo->get_component<engine::VideoPlayer>() : nullptr;
  if (!clip || !player) {
    // Without the clip there is nothing to wait for: end the game at once.
    log("tail end: no \"tailendvideo\" clip in the last level's pack; ending the game");
    set_active(lodingbar, false);  // Next showed it; it would sit over the final popup
    enablegameend();
    return;
  }
  set_active(tailendvideo, true);
  // The clip is set before the task starts, because `waitfortailend` plays it and reads its
  // length.
  player->clip = clip;
  if (part) {
    set_active(part->succes1, false);
    set_active(part->succes2, false);
    set_active(part->succes3, false);
  }
  start_task(waitfortailend());
}

// The loading bar stays up until the video shows one of its first pictures or the time runs out.
// Each wait on the player names it as needed, so the task ends if the player goes away.
engine::Task gamemanager::waitfortailend() {
  co_await engine::seconds(1);
  engine::Ref<engine::VideoPlayer> player(
      tailendvideo ? tailendvideo->get_component<engine::VideoPlayer>() : nullptr);
  const char* what = "the tail-end video player";
  if (!player) co_await engine::next_frame().needs(player, what);  // ends here, with a line
  player->play();
  // A clip that cannot be decoded never shows a picture; rather than leave the player on
  // the loading bar for good, the game ends once the clip would have been over.
  auto showing = [&player] { return player->frame() >= 0 && player->frame() <= 10; };
  // A 12 s clip is given 17 s from the call to `play`.
  double give_up = time() + player->length() + kTailEndGrace;
  co_await engine::until([&] { return showing() || time() >= give_up; }).needs(player, what);
  // The wait ends for either of two reasons, so the picture is tested again to tell success from
  // time running out.
  if (!showing()) {
    log("tail end: the tail-end video shows no picture; ending the game");
    set_active(lodingbar, false);
    enablegameend();
    co_return;
  }
  set_active(lodingbar, false);
  if (auto* image = tailendvideo->get_component<engine::RawImage>()) image->set_enabled(true);
  float length = static_cast<float>(player->length());
  // Counted from the first picture, not from `play`: a 12 s clip brings the final popup 10 s after
  // it appears.
  invoke("enablegameend", length - 2.0f, [this] { enablegameend(); });
}

// Saves level 1 as the current level, so the next launch starts there; `Highestlevel` is not
// changed here. The raw image goes off again, so a later tail end stays hidden until
// `waitfortailend` has a picture.
void gamemanager::enablegameend() {
  levelno = 1;
  Datamanager::Currentlevel = 1;
  Datamanager::SaveData();
  set_active(tailendvideo, false);
  if (tailendvideo) {
    if (auto* image = tailendvideo->get_component<engine::RawImage>()) image->set_enabled(false);
  }
  set_active(finalpopup, true);
}

// [SECTION] Screens --------------------------------------------------------------------

void gamemanager::loadhomepage() {
  set_active(nointernetpopup, false);
  disablesucces();
  set_active(lodingbar, false);
  set_active(videocanvas, false);
  set_active(levelselector, true);
  set_active(maincanvas, false);
  if (part) part->cleanvideoarray();
  // Superseding the starts keeps one that is still waiting for its pack from reaching the part
  // controller while the player is on the map.
  supersede_starts();
}

void gamemanager::loadingbar(bool flag) {
  set_active(lodingbar, flag);
}

// Clears ticks and, through `disableredsucces`, the crosses. That call also runs
// `disableremainingvideos`, so clearing the indicators affects the part's videos too.
void gamemanager::disablesucces() {
  if (part) {
    set_child_active(part->succes2, 0, false);
    set_child_active(part->succes1, 0, false);
    set_child_active(part->succes3, 0, false);
  }
  disableredsucces();
  if (part) set_active(part->home, false);
}

// Leaves the ticks alone, so the crosses can be cleared without losing the marks of parts already
// solved.
void gamemanager::disableredsucces() {
  if (!part) return;
  part->disableremainingvideos();
  set_child_active(part->succes2, 1, false);
  set_child_active(part->succes1, 1, false);
  set_child_active(part->succes3, 1, false);
}

}  // namespace game
