#include "game/playback/partctrl.h"

#include <string>
#include <string_view>

#include "engine/clock.h"
#include "engine/task_scheduler.h"
#include "engine/ui/image.h"
#include "game/content/media_names.h"
#include "game/flow/gamemanager.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

// How long a part may stay stuck on a missing clip before the player is taken home.
constexpr double kMissingAssetGrace = 10;

// The delayed calls of one part's walk, choices and outcomes. A part start cancels those an
// earlier part left pending (a lost part's closing of the buttons would hide the new
// panel); only the level audio's "playaudio" carries over from part to part.
constexpr const char* kPartCalls[] = {
    "playidel",       "enablebtns",        "enabletick",   "rvid1",
    "enablecross",    "enableloop",        "enablewrong1", "enableloop2",
    "enablegameover", "disablebtnandsing", "btns"};

// Hides the result mark (child 1) of every button of a choice panel.
void hide_marks(const engine::Ref<engine::GameObject>& panel) {
  if (!panel) return;
  for (std::size_t i = 0; i < panel->child_count(); ++i) {
    auto& button = panel->child(i);
    if (button.child_count() > 1) button.child(1).set_active(false);
  }
}

// The "_"-separated fields of a level-1 picture name.
std::vector<std::string_view> fields(std::string_view name) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = name.find('_', start);
    out.push_back(name.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

void set_picture(const engine::Ref<engine::GameObject>& button,
                 std::shared_ptr<engine::Sprite> sprite) {
  if (!button || button->child_count() == 0) return;
  if (auto* image = button->child(0).get_component<engine::Image>()) {
    image->set_sprite(std::move(sprite));
  }
}

}  // namespace

engine::VideoPlayer* slot_player(const engine::Ref<engine::GameObject>& slot) {
  return slot ? slot->get_component<engine::VideoPlayer>() : nullptr;
}

HeldPlayer hold_player(const engine::Ref<engine::GameObject>& slot) {
  return {engine::Ref<engine::VideoPlayer>(slot_player(slot)),
          "the video player of '" + (slot ? slot->path() : std::string("a destroyed slot")) + "'"};
}

bool has_source(const engine::VideoPlayer& player) {
  return player.source == engine::VideoSource::Url ? !player.url.empty() : player.clip != nullptr;
}

engine::RawImage* slot_display(const engine::Ref<engine::GameObject>& slot) {
  return slot ? slot->get_component<engine::RawImage>() : nullptr;
}

// The indexed slots are found by their position under the controller.
void partctrl::awake() {
  auto& self = game_object();
  engine::Ref<engine::GameObject>* slots[] = {&walk0,  &idelvid,     &r0,         &w0,
                                              &wrong2, &wroung1loop, &wroung2loop};
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    if (!*slots[i] && i < self.child_count())
      *slots[i] = engine::Ref<engine::GameObject>(self.child(i));
  }
  if (!idelvid02 && self.child_count() > std::size(slots)) {
    idelvid02 = engine::Ref<engine::GameObject>(self.child(std::size(slots)));
  }
}

// [SECTION] Part start -------------------------------------------------------------------

void partctrl::Startlevel() {
  ++start_count_;
  part_tasks_.stop_all();
  ++part_serial_;
  log("Startlevel level " + std::to_string(levelno) + " part " + std::to_string(partno));
  detach_deferral();
  detach_reload();
  for (const char* name : kPartCalls) cancel_invoke(name);
  nofunctioncalled = false;
  switchno = 1;
  if (s1) s1->set_active(false);
  if (s2) s2->set_active(false);
  // Each showing of a panel starts with no marks: a mark whose clearing was cancelled (the
  // part moved on, or the player went home) would give the answer away.
  hide_marks(s1);
  hide_marks(s2);
  if (home) home->set_active(levelno > 2);

  auto& self = game_object();
  auto mode = levelno == 1 ? engine::VideoSource::Url : engine::VideoSource::Clip;
  for (std::size_t i = 0; i < self.child_count(); ++i) {
    if (auto* player = self.child(i).get_component<engine::VideoPlayer>()) player->source = mode;
    disablevideo_audio(static_cast<int>(i));
  }
  videoName = media_names::video_prefix(levelno, partno);
  for (auto* indicator : {&succes1, &succes2, &succes3}) {
    if (*indicator) (*indicator)->set_active(true);
  }

  if (audio && !audio->clip) {
    audio->set_enabled(false);
    if (levelno == 1) {
      audio->clip = level1bg;
    } else {
      auto name = media_names::level_audio(levelno);
      auto pack = gm ? gm->ab : nullptr;
      audio->clip = pack ? pack->load_audio(name) : nullptr;
      if (!audio->clip) log("level audio \"" + name + "\" is missing from the level pack");
    }
    level_audio_due_ = true;
    level_audio_task_ = start_task(playlevelaudio());
  } else if (audio && level_audio_due_ && !engine().tasks().running(level_audio_task_) &&
             !is_invoking("playaudio")) {
    // The level's music was not started in its earlier parts (the first ended before the
    // music was due, which cancelled the call): it starts with this part.
    level_audio_task_ = start_task(playlevelaudio());
  }

  startgame();

  ProgressName = "Level - " + std::to_string(Datamanager::Currentlevel);
  if (Datamanager::gm && Datamanager::gm->ShouldSendEvents &&
      !engine().preferences().has(ProgressName)) {
    LevelProgress(ProgressName);
  }
}

void partctrl::startgame() {
  load_slot(0);
  load_slot(1);

  bool three = choice_digit() == '3';
  const auto& buttons = three ? btnarray2 : btnarray;
  if (levelno == 1) {
    std::string part = str2 + std::to_string(partno);
    for (const auto& button : buttons) {
      if (!button) continue;
      for (const auto& picture : level1imgs) {
        if (!picture) continue;
        auto f = fields(picture->name);
        if (f.size() >= 3 && f[1] == part && f[2] == button->name()) set_picture(button, picture);
      }
    }
  } else {
    std::size_t count = three ? 3 : 2;
    for (std::size_t i = 0; i < count && i < buttons.size(); ++i) {
      set_picture(buttons[i], pack_sprite(media_names::button_picture(levelno, partno,
                                                                      media_names::kButtons[i])));
    }
  }
  startpart();
}

void partctrl::fillfromstreammingasset(int i) {
  auto& self = game_object();
  if (i < 0 || static_cast<std::size_t>(i) >= self.child_count()) return;
  auto& slot = self.child(static_cast<std::size_t>(i));
  std::string folder = engine().platform().application->media_folder();
  Url = folder + "/videos/level" + std::to_string(levelno) + "/part" + std::to_string(partno) +
        "/" + videoName + slot.name() + ".mp4";
  if (auto* player = slot.get_component<engine::VideoPlayer>()) player->url = Url;
}

void partctrl::LevelProgress(const std::string& LevelNo) {
  auto& platform = engine().platform();
  platform.analytics->log_event("LevelNo_" + std::to_string(Datamanager::Currentlevel));
  platform.attribution->track_event(LevelNo, {{"Opened", ""}});
  engine().preferences().set_string(LevelNo, "Saved");
}

void partctrl::releaseasset() {
  if (audio) audio->clip = nullptr;
}

// [SECTION] Media lookups ----------------------------------------------------------------

void partctrl::load_slot(int i) {
  auto& self = game_object();
  if (i < 0 || static_cast<std::size_t>(i) >= self.child_count()) return;
  engine::Ref<engine::GameObject> slot(self.child(static_cast<std::size_t>(i)));
  if (levelno == 1) {
    fillfromstreammingasset(i);
    return;
  }
  auto* player = slot_player(slot);
  if (!player) return;
  std::string name = videoName + slot->name();
  player->clip = pack_clip(name);
  if (player->clip) return;
  // The part waits for the walk (part 1 only), the idle and the outcome clips; a missing
  // loop clip only leaves the game-over screen without its loop.
  bool waited_for = i == 0 ? partno == 1 : i <= 4;
  report_missing("clip \"" + name + "\"", waited_for ? slot : engine::Ref<engine::GameObject>());
}

std::shared_ptr<engine::VideoClip> partctrl::pack_clip(const std::string& name) {
  auto pack = gm ? gm->ab : nullptr;
  return pack ? pack->load_video(name) : nullptr;
}

std::shared_ptr<engine::Sprite> partctrl::pack_sprite(const std::string& name) {
  auto pack = gm ? gm->ab : nullptr;
  auto sprite = pack ? pack->load_sprite(name) : nullptr;
  if (!sprite) log("picture \"" + name + "\" is missing from the level pack");
  return sprite;
}

void partctrl::report_missing(const std::string& what, engine::Ref<engine::GameObject> slot) {
  std::string where = levelno == 1 ? std::string("the shipped media folder")
                                   : "level pack \"" + media_names::pack_name(levelno) + "\"";
  log(what + " is missing from " + where);
  if (slot) part_tasks_.start(missingwatch(std::move(slot), part_serial_));
}

engine::Task partctrl::missingwatch(engine::Ref<engine::GameObject> slot, int part) {
  // Stuck: the slot still has no clip, or it plays without ever showing a picture.
  auto stuck = [&] {
    auto* player = slot_player(slot);
    if (!player) return false;
    return !has_source(*player) || (player->is_playing() && player->frame() < 0);
  };
  // A clip the backend says it cannot play (unreadable, undecodable, too large) will never
  // show a picture: no use waiting out the grace.
  auto cannot_play = [&] {
    auto* player = slot_player(slot);
    return player && player->is_playing() && !player->error().empty();
  };
  double deadline = time() + kMissingAssetGrace;
  co_await engine::until(
      [&] { return !stuck() || cannot_play() || time() >= deadline - engine::kTimeEpsilon; });
  if (part != part_serial_ || !stuck()) co_return;
  log("part " + std::to_string(partno) + " of level " + std::to_string(levelno) +
      " cannot go on without its media: back to the level map");
  if (gm) gm->loadhomepage();
}

void partctrl::play_slot(const engine::Ref<engine::GameObject>& slot) {
  auto* player = slot_player(slot);
  if (!player) return;
  if (!has_source(*player)) return;  // reported when the slot was loaded
  player->play();
  // A clip that cannot be played (a file that cannot be opened, a clip that cannot be
  // decoded) is named by the player's own log line; the part must not wait for its picture
  // for ever. A pack's loop clip only leaves the game-over screen without its loop.
  const bool loop = slot->name().ends_with("loop");
  if (player->source == engine::VideoSource::Url || !loop) {
    part_tasks_.start(missingwatch(slot, part_serial_));
  }
}

// [SECTION] Helpers ----------------------------------------------------------------------

char partctrl::choice_digit() const {
  if (levelno < 0 || static_cast<std::size_t>(levelno) >= Datamanager::checknumberofchoice.size())
    return '0';
  auto digits = Datamanager::checknumberofchoice[static_cast<std::size_t>(levelno)];
  int part = gm ? gm->partno : partno;
  if (part < 1 || static_cast<std::size_t>(part) > digits.size()) return '0';
  return digits[static_cast<std::size_t>(part - 1)];
}

engine::GameObject* partctrl::current_indicator() const {
  switch (partno) {
    case 1:
      return succes1.get();
    case 2:
      return succes2.get();
    case 3:
      return succes3.get();
    default:
      return nullptr;
  }
}

}  // namespace game
