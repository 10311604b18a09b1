// The walk clip and the idle loop: two idle players take turns so that the loop never
// shows the seam of its clip. Shortly before the clip on screen ends the other player
// starts it from the beginning; once its picture moves it is shown and the first stopped.

#include <string>

#include "engine/task.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "game/scene_refs.h"

namespace game {

namespace {

// The hand-over starts this long before the idle clip on screen ends (a float constant,
// widened: 0.3499999940395355).
constexpr double kHandOverLead = static_cast<double>(0.35f);

bool picture_moving(const engine::VideoPlayer* player) {
  return player && player->frame() > 0;
}

// Seconds from an idle picture's first movement to the next hand-over.
float hand_over_wait(const engine::VideoPlayer& player) {
  return static_cast<float>(player.length() - kHandOverLead);
}

void show(const engine::Ref<engine::GameObject>& slot, bool shown) {
  if (auto* display = slot_display(slot)) display->set_enabled(shown);
}

}  // namespace

void partctrl::startpart() {
  if (auto* player = slot_player(idelvid)) {
    player->set_direct_audio_volume(0, levelno == 6 && partno == 1 ? 0.25f : 1.0f);
  }
  if (partno == 1) {
    show(walk0, false);  // shown from its first moving picture
    set_active(walk0, true);
    part_tasks_.start(waitforwalk());
    return;
  }
  set_active(idelvid, true);
  if (auto* player = slot_player(idelvid)) player->set_enabled(true);
  playidelvid();
}

engine::Task partctrl::waitforwalk() {
  auto slot = walk0;
  auto player = hold_player(slot);
  co_await needs(engine::until([&] { return has_source(*player); }), player);
  play_slot(slot);
  co_await needs(engine::until([&] { return picture_moving(player.get()); }), player);
  show(slot, true);  // the walk is on screen from its first moving picture, as the idle is
  part_tasks_.start(offloadingbarwalk());
  invoke("playidel", static_cast<float>(player->length()) - 1.0f, [this] { playidel(); });
}

engine::Task partctrl::offloadingbarwalk() {
  auto slot = walk0;
  co_await engine::until([&] { return picture_moving(slot_player(slot)); });
  if (gm) set_active(gm->lodingbar, false);
}

void partctrl::playidel() {
  set_active(idelvid, true);
  if (auto* player = slot_player(idelvid)) player->set_enabled(true);
  playidelvid();
}

void partctrl::playidelvid() {
  part_tasks_.start(waitforidel(idelvid, part_serial_));
  part_tasks_.start(offloadingbaridel());
}

engine::Task partctrl::waitforidel(engine::Ref<engine::GameObject> idel, int part) {
  auto player = hold_player(idel);
  co_await needs(engine::until([&] { return has_source(*player); }), player);
  if (auto* second = slot_player(idelvid02)) {
    if (player->source == engine::VideoSource::Url) {
      second->url = player->url;
    } else {
      second->clip = player->clip;
    }
  }
  play_slot(idel);
  co_await needs(engine::until([&] { return picture_moving(player.get()); }), player);
  show(idelvid, true);
  enablebtns();
  set_active(idelvid02, true);
  co_await needs(engine::seconds(hand_over_wait(*player)), player);
  // A hand-over belongs to its part: a later part runs its own. The hand-overs follow each
  // other in this task until a choice is made.
  if (part != part_serial_) co_return;
  engine::Ref<engine::GameObject> next = idelvid02;
  engine::Ref<engine::GameObject> from = idelvid;
  for (;;) {
    co_await switchidelvideos(next, from);
    if (nofunctioncalled || part != part_serial_) co_return;
    if (switchno < 0) {
      set_active(idelvid, true);
      next = idelvid;
      from = idelvid02;
    } else {
      set_active(idelvid02, true);
      next = idelvid02;
      from = idelvid;
    }
  }
}

engine::Task partctrl::offloadingbaridel() {
  co_await engine::until([&] { return picture_moving(slot_player(idelvid)); });
  show(idelvid, true);
  set_active(r0, false);
  show(walk0, false);
  set_active(walk0, false);
  if (auto* walk = slot_player(walk0)) walk->clip = nullptr;
  if (gm) set_active(gm->lodingbar, false);
  for (auto* slot : {&r0, &w0, &wrong2}) {
    if (auto* player = slot_player(*slot)) player->clip = nullptr;
  }
  invoke("enablebtns", 0, [this] { enablebtns(); });
}

engine::Task partctrl::switchidelvideos(engine::Ref<engine::GameObject> idel,
                                        engine::Ref<engine::GameObject> idelvid2) {
  auto player = hold_player(idel);
  if (!player.get()) {
    co_await needs(engine::next_frame(), player);  // ends the task, naming the slot
  }
  player->set_enabled(true);
  log("switching players");
  if (nofunctioncalled) co_return;
  switchno = -switchno;
  play_slot(idel);
  co_await needs(engine::until([&] { return picture_moving(player.get()); }), player);
  show(idel, true);
  show(idelvid2, false);
  set_active(idelvid2, false);
  co_await needs(engine::seconds(hand_over_wait(*player)), player);
}

}  // namespace game
