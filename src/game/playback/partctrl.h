#pragma once

// The part controller: plays one part of a level at a time from its clip slots — the walk
// clip, the idle loop on two players that take turns, the choices and their outcomes —
// and the level audio on its own audio source.
//
// The slots are the first children of its object, in this order: walk0, idelvid, r0, w0,
// wrong2, wroung1loop, wroung2loop, then the second idle player idelvid02. A slot is an
// object with a video player and a raw image that shows the player's frames.
//
// Each part start begins a new part: the idle hand-over chain, deferred outcomes and the
// missing-media watch of an earlier part never act in a later one.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/media/assets.h"
#include "engine/media/audio_source.h"
#include "engine/media/video_player.h"
#include "engine/task_group.h"
#include "engine/ui/raw_image.h"

namespace game {

class gamemanager;

class partctrl final : public engine::Component {
 public:
  // --- Clip slots (children 0..6, then the second idle player) -------------------------
  engine::Ref<engine::GameObject> walk0;
  engine::Ref<engine::GameObject> idelvid;
  engine::Ref<engine::GameObject> r0;
  engine::Ref<engine::GameObject> w0;
  engine::Ref<engine::GameObject> wrong2;
  engine::Ref<engine::GameObject> wroung1loop;
  engine::Ref<engine::GameObject> wroung2loop;
  engine::Ref<engine::GameObject> idelvid02;

  // --- Scene references -----------------------------------------------------------------
  engine::Ref<engine::GameObject> levelsucces;
  engine::Ref<engine::GameObject> succes1;
  engine::Ref<engine::GameObject> succes2;
  engine::Ref<engine::GameObject> succes3;
  engine::Ref<engine::GameObject> gameover;
  engine::Ref<engine::GameObject> home;
  engine::Ref<engine::GameObject> s1;
  engine::Ref<engine::GameObject> s2;
  std::vector<engine::Ref<engine::GameObject>> btnarray;
  std::vector<engine::Ref<engine::GameObject>> btnarray2;
  std::vector<std::shared_ptr<engine::Sprite>> level1imgs;
  std::shared_ptr<engine::AudioClip> level1bg;
  std::vector<std::shared_ptr<engine::VideoClip>> partvideos;
  engine::Ref<gamemanager> gm;
  engine::Ref<engine::AudioSource> audio;  // the level audio, on the controller's object

  // --- Values -----------------------------------------------------------------------------
  std::int32_t levelno = 0;
  std::int32_t partno = 0;
  std::string videoName;
  std::string Url;
  std::string str2 = "Part";
  bool nofunctioncalled = false;
  std::int32_t switchno = 1;
  std::string ProgressName;

  // --- Part start and media -------------------------------------------------------------
  void Startlevel();
  void startgame();
  void fillfromstreammingasset(int i);
  void LevelProgress(const std::string& LevelNo);
  void releaseasset();

  // --- Walk and idle ----------------------------------------------------------------------
  void startpart();
  void playidel();
  void playidelvid();

  // --- Choices and outcomes -------------------------------------------------------------
  void rightclick();
  void wrongclick();
  void wroung2click();
  void enablebtns();
  void enabletick();
  void rvid1();
  void enablecross();
  void enableloop();
  void enablewrong1();
  void enableloop2();
  void enablegameover();
  void disablebtnandsing();
  void btns();

  // --- Level audio and clean-up ---------------------------------------------------------
  void playaudio();
  void disablevideo_audio(int i);
  void mutelevelaudio();
  void unmutelevelaudio();
  void disableremainingvideos();
  void cleanvideoarray();

  // How many times Startlevel has run in this scene (for tools and tests).
  int start_count() const { return start_count_; }

 protected:
  void awake() override;

 private:
  // Walk and idle.
  engine::Task waitforwalk();
  engine::Task offloadingbarwalk();
  engine::Task waitforidel(engine::Ref<engine::GameObject> idel, int part);
  engine::Task offloadingbaridel();
  // One hand-over to `idel` from `idelvid2`; waitforidel runs them one after the other.
  engine::Task switchidelvideos(engine::Ref<engine::GameObject> idel,
                                engine::Ref<engine::GameObject> idelvid2);

  // Outcomes.
  engine::Task waitforright();
  engine::Task waitforwrong();
  engine::Task waitforwrong2();
  // Shows a wrong outcome's loop slot from its first picture.
  engine::Task showloop(engine::Ref<engine::GameObject> slot);
  void right(engine::VideoPlayer& vp);
  void wrongone(engine::VideoPlayer& vp);
  void wrongtwo(engine::VideoPlayer& vp);
  void reloadpart01(engine::VideoPlayer& source);
  void enable_disable_raycast();
  // A tap on a choice: loads the outcome's clips (`slots`), takes the other choice's clip
  // off (`set_aside`, none for the second wrong one) and starts the outcome, at the idle
  // clip's end on slow-motion levels (`at_idle_end`).
  void choose(std::initializer_list<int> slots, const engine::Ref<engine::GameObject>* set_aside,
              void (partctrl::*at_idle_end)(engine::VideoPlayer&),
              engine::Task (partctrl::*outcome)());
  void changepart01();
  // Slow-motion levels: `outcome` starts when the idle clip on screen reaches its end.
  void defer_to_idle_end(void (partctrl::*handler)(engine::VideoPlayer&));
  void detach_deferral();
  void detach_reload();
  // Schedules `name` after `delay` seconds; a delay below zero runs at the next call phase.
  void schedule(const char* name, double delay, void (partctrl::*operation)());

  // Level audio.
  engine::Task playlevelaudio();

  // Media lookups. A slot's clip comes from the shipped folder (level 1) or the pack.
  void load_slot(int i);
  std::shared_ptr<engine::VideoClip> pack_clip(const std::string& name);
  std::shared_ptr<engine::Sprite> pack_sprite(const std::string& name);
  // One log line per missing asset; when the part waits for `slot`, the watch returns to
  // the level map if the part is still stuck on it 10 s later.
  void report_missing(const std::string& what, engine::Ref<engine::GameObject> slot);
  engine::Task missingwatch(engine::Ref<engine::GameObject> slot, int part);
  // Plays a slot unless its source is missing (which has been reported already).
  void play_slot(const engine::Ref<engine::GameObject>& slot);

  // The choice count digit of the current part, '2' or '3' (anything else: no panel).
  char choice_digit() const;
  engine::GameObject* current_indicator() const;

  // The level audio clip on the audio source has not been played yet, and the task that
  // waits to play it.
  bool level_audio_due_ = false;
  engine::TaskHandle level_audio_task_{};
  int start_count_ = 0;
  int part_serial_ = 0;  // raised by every part start
  // The waiting tasks of the part on screen (walk, idle, outcomes, missing-media watch),
  // stopped by the next part start; the level audio's task outlives its part.
  engine::TaskGroup part_tasks_{*this};
  // Loop-point handlers waiting on the idle players for a deferred outcome.
  int deferral_idel_ = 0;
  int deferral_idel02_ = 0;
  // The game-over handler on the wrong and second-wrong players.
  int reload_w0_ = 0;
  int reload_wrong2_ = 0;
};

// A slot's video player and display image (null when the slot or the component is gone).
engine::VideoPlayer* slot_player(const engine::Ref<engine::GameObject>& slot);
// A slot's video player as a task holds it across its waits: a wait that `needs` it ends
// the task with a log line naming the slot once the player is gone (or if there is none).
struct HeldPlayer {
  engine::Ref<engine::VideoPlayer> player;
  std::string what;  // "the video player of 'videocanvas/partctrl/walk0'"
  engine::VideoPlayer* operator->() const { return player.operator->(); }
  engine::VideoPlayer* get() const { return player.get(); }
  engine::VideoPlayer& operator*() const { return *player; }
};
HeldPlayer hold_player(const engine::Ref<engine::GameObject>& slot);
template <typename Awaiter>
auto needs(Awaiter awaiter, const HeldPlayer& held) {
  return std::move(awaiter).needs(held.player, held.what);
}
engine::RawImage* slot_display(const engine::Ref<engine::GameObject>& slot);
// Level 1 plays by file location, later levels by clip: has the player the one it needs?
bool has_source(const engine::VideoPlayer& player);

}  // namespace game
