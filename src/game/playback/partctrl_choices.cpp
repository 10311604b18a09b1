// The choices of a part and their outcomes. Every timing is a delayed call by name,
// counted from the moment the outcome clip shows its first pictures; on slow-motion
// levels the outcome clip waits for the end of the idle clip on screen.

#include <algorithm>
#include <string>

#include "engine/task.h"
#include "engine/ui/animator.h"
#include "engine/ui/image.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "game/scene_refs.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

void set_child_active(engine::GameObject* object, std::size_t index, bool on) {
  if (object && index < object->child_count()) object->child(index).set_active(on);
}

bool slow_motion(int level) {
  return Datamanager::slowmolevels[static_cast<std::size_t>(
      std::clamp(level, 1, Datamanager::kLevels) - 1)];
}

// A loop slot made active again keeps the display image of its last showing: it stays
// hidden until its own pictures come.
void hide_display(const engine::Ref<engine::GameObject>& slot) {
  if (auto* display = slot_display(slot)) display->set_enabled(false);
}

// A clip shows its first pictures while its frame index is 0 to 10.
bool first_pictures(const engine::VideoPlayer* player) {
  return player && player->frame() >= 0 && player->frame() <= 10;
}

// Button `index` of a panel, or null.
engine::GameObject* button(const engine::Ref<engine::GameObject>& panel, std::size_t index) {
  return panel && index < panel->child_count() ? &panel->child(index) : nullptr;
}

void show_mark(const engine::Ref<engine::GameObject>& panel, std::size_t index, bool on) {
  set_child_active(button(panel, index), 1, on);
}

}  // namespace

// [SECTION] Opening the choices -----------------------------------------------------------

void partctrl::enablebtns() {
  char digit = choice_digit();
  if (digit == '2') set_active(s1, true);
  if (digit == '3') set_active(s2, true);
  set_active(w0, true);
  set_active(r0, true);
  if (active(s2)) set_active(wrong2, true);
}

void partctrl::enable_disable_raycast() {
  bool three = active(s2);
  const auto& panel = three ? s2 : s1;
  for (int i = three ? 2 : 1; i >= 0; --i) {
    auto* b = button(panel, static_cast<std::size_t>(i));
    if (!b || b->child_count() == 0) continue;
    if (auto* image = b->child(0).get_component<engine::Image>()) image->set_raycast_target(false);
  }
}

// [SECTION] Taps ----------------------------------------------------------------------------

// A part has one outcome: once a choice is made, a further tap (possible after the
// no-connection popup has made the buttons touchable again) is ignored.

void partctrl::rightclick() {
  choose({2}, &w0, &partctrl::right, &partctrl::waitforright);
}

void partctrl::wrongclick() {
  choose({3, 5}, &r0, &partctrl::wrongone, &partctrl::waitforwrong);
}

void partctrl::wroung2click() {
  choose({4, 6}, nullptr, &partctrl::wrongtwo, &partctrl::waitforwrong2);
}

void partctrl::choose(std::initializer_list<int> slots,
                      const engine::Ref<engine::GameObject>* set_aside,
                      void (partctrl::*at_idle_end)(engine::VideoPlayer&),
                      engine::Task (partctrl::*outcome)()) {
  if (nofunctioncalled) return;
  for (int slot : slots) {
    if (levelno == 1) {
      fillfromstreammingasset(slot);
    } else {
      load_slot(slot);
    }
  }
  nofunctioncalled = true;
  if (set_aside) set_active(*set_aside, false);
  enable_disable_raycast();
  if (slow_motion(levelno)) {
    defer_to_idle_end(at_idle_end);
  } else {
    part_tasks_.start((this->*outcome)());
  }
}

// The handler waits on both idle players: a tap during a hand-over would otherwise wait
// for the outgoing player, which the hand-over stops before its end. Whichever player
// reaches its end first is the one on screen.
void partctrl::defer_to_idle_end(void (partctrl::*handler)(engine::VideoPlayer&)) {
  detach_deferral();
  auto on_end = [this, handler](engine::VideoPlayer& vp) { (this->*handler)(vp); };
  if (auto* p = slot_player(idelvid)) deferral_idel_ = p->add_loop_point_handler(on_end);
  if (auto* p = slot_player(idelvid02)) deferral_idel02_ = p->add_loop_point_handler(on_end);
}

void partctrl::detach_deferral() {
  if (auto* p = slot_player(idelvid); p && deferral_idel_)
    p->remove_loop_point_handler(deferral_idel_);
  if (auto* p = slot_player(idelvid02); p && deferral_idel02_)
    p->remove_loop_point_handler(deferral_idel02_);
  deferral_idel_ = deferral_idel02_ = 0;
}

void partctrl::detach_reload() {
  if (auto* p = slot_player(w0); p && reload_w0_) p->remove_loop_point_handler(reload_w0_);
  if (auto* p = slot_player(wrong2); p && reload_wrong2_)
    p->remove_loop_point_handler(reload_wrong2_);
  reload_w0_ = reload_wrong2_ = 0;
}

void partctrl::right(engine::VideoPlayer&) {
  part_tasks_.start(waitforright());
  detach_deferral();
}

void partctrl::wrongone(engine::VideoPlayer&) {
  part_tasks_.start(waitforwrong());
  detach_deferral();
}

void partctrl::wrongtwo(engine::VideoPlayer&) {
  part_tasks_.start(waitforwrong2());
  detach_deferral();
}

void partctrl::schedule(const char* name, double delay, void (partctrl::*operation)()) {
  invoke(name, std::max(0.0, delay), [this, operation] { (this->*operation)(); });
}

// [SECTION] Right choice ------------------------------------------------------------------

engine::Task partctrl::waitforright() {
  auto slot = r0;
  auto player = hold_player(slot);
  play_slot(slot);
  co_await needs(engine::until([&] { return first_pictures(player.get()); }), player);
  if (auto* display = slot_display(slot)) display->set_enabled(true);
  set_active(idelvid, false);
  set_active(idelvid02, false);
  if (auto* p = slot_player(idelvid)) p->set_enabled(false);
  if (auto* p = slot_player(idelvid02)) p->set_enabled(false);
  if (auto* display = slot_display(idelvid)) display->set_enabled(false);

  float length = static_cast<float>(player->length());
  schedule("rvid1", length - 1.0f, &partctrl::rvid1);
  int level = std::clamp(levelno, 1, Datamanager::kLevels);
  int part = std::clamp(partno, 1, Datamanager::kParts);
  schedule("enabletick",
           Datamanager::timeofright[static_cast<std::size_t>(level - 1)]
                                   [static_cast<std::size_t>(part - 1)],
           &partctrl::enabletick);
}

void partctrl::enabletick() {
  set_child_active(current_indicator(), 0, true);
  if (SoundManager::instance) SoundManager::instance->playrightbtnclick();
  if (active(s2)) show_mark(s2, 0, true);
  if (active(s1)) show_mark(s1, 0, true);
  schedule("disablebtnandsing", 2, &partctrl::disablebtnandsing);
}

void partctrl::rvid1() {
  // A right clip that ends before its tick time still passes the part, in every part: the
  // part's indicator records it, without the tick's sound and mark, which would come as
  // the part moves on. In part 3 that tick is what passes the level.
  if (is_invoking("enabletick")) {
    cancel_invoke("enabletick");
    set_child_active(current_indicator(), 0, true);
  }
  changepart01();
}

void partctrl::changepart01() {
  if (partno <= 2) {
    cleanvideoarray();
    if (gm) gm->changepart();
  }
  bool passed = succes3 && succes3->child_count() > 0 && succes3->child(0).active_in_hierarchy();
  if (!passed || !gm) return;
  releaseasset();
  if (gm->countlevel < gm->levelno + 1) ++gm->countlevel;
  gm->updatedata();
  set_active(levelsucces, true);
}

// [SECTION] Wrong choices -----------------------------------------------------------------

engine::Task partctrl::waitforwrong() {
  auto slot = w0;
  auto player = hold_player(slot);
  play_slot(slot);
  co_await needs(engine::until([&] { return first_pictures(player.get()); }), player);
  set_active(idelvid, false);
  set_active(wroung1loop, true);
  hide_display(wroung1loop);
  set_active(idelvid02, false);
  if (auto* display = slot_display(slot)) display->set_enabled(true);

  float length = static_cast<float>(player->length());
  schedule("enablegameover", length - 2.0f, &partctrl::enablegameover);
  schedule("enablecross", length - 4.0f, &partctrl::enablecross);
  schedule("enableloop", length - 0.5f, &partctrl::enableloop);
  detach_reload();
  reload_w0_ =
      player->add_loop_point_handler([this](engine::VideoPlayer& vp) { reloadpart01(vp); });
}

engine::Task partctrl::waitforwrong2() {
  auto slot = wrong2;
  auto player = hold_player(slot);
  play_slot(slot);
  set_active(wroung2loop, true);
  hide_display(wroung2loop);
  co_await needs(engine::until([&] { return first_pictures(player.get()); }), player);
  if (auto* display = slot_display(slot)) display->set_enabled(true);
  set_active(idelvid, false);
  set_active(r0, false);
  set_active(w0, false);
  set_active(idelvid02, false);

  float length = static_cast<float>(player->length());
  schedule("enablewrong1", length - 4.0f, &partctrl::enablewrong1);
  schedule("enablegameover", length - 2.0f, &partctrl::enablegameover);
  schedule("enableloop2", length - 0.5f, &partctrl::enableloop2);
  detach_reload();
  reload_wrong2_ =
      player->add_loop_point_handler([this](engine::VideoPlayer& vp) { reloadpart01(vp); });
}

void partctrl::enablecross() {
  if (active(s2)) show_mark(s2, 1, true);
  if (active(s1)) show_mark(s1, 1, true);
  schedule("disablebtnandsing", 2, &partctrl::disablebtnandsing);
}

// The loop is shown from its first picture, over the wrong clip's last one: until then
// the wrong clip's last picture stays on screen, after it the loop plays behind the
// game-over screen instead of a frozen picture.
void partctrl::enableloop() {
  play_slot(wroung1loop);
  part_tasks_.start(showloop(wroung1loop));
}

engine::Task partctrl::showloop(engine::Ref<engine::GameObject> slot) {
  auto player = hold_player(slot);
  co_await needs(engine::until([&] { return first_pictures(player.get()); }), player);
  if (auto* display = slot_display(slot)) display->set_enabled(true);
}

void partctrl::enablewrong1() {
  show_mark(s2, 2, true);
  schedule("disablebtnandsing", 2, &partctrl::disablebtnandsing);
}

void partctrl::enableloop2() {
  play_slot(wroung2loop);
  part_tasks_.start(showloop(wroung2loop));
}

// [SECTION] Shared endings ----------------------------------------------------------------

void partctrl::enablegameover() {
  if (SoundManager::instance) SoundManager::instance->playgameover();
  if (Datamanager::isVibrate) engine().platform().device->vibrate();
  set_active(gameover, true);
  set_child_active(current_indicator(), 1, true);
}

void partctrl::reloadpart01(engine::VideoPlayer&) {
  detach_reload();
  set_active(idelvid, false);
}

void partctrl::disablebtnandsing() {
  bool three = active(s2);
  const auto& panel = three ? s2 : s1;
  int last = three ? 2 : 1;
  for (int i = last; i >= 0; --i) {
    auto* b = button(panel, static_cast<std::size_t>(i));
    if (!b) continue;
    if (auto* animator = b->get_component<engine::Animator>()) animator->set_bool("btnclose", true);
  }
  for (int i = last; i >= 0; --i) show_mark(panel, static_cast<std::size_t>(i), false);
  schedule("btns", 2, &partctrl::btns);
}

void partctrl::btns() {
  if (active(s2)) {
    set_active(s2, false);
  } else if (active(s1)) {
    set_active(s1, false);
  }
}

}  // namespace game
