/*
 * Opens the level map, judges a tapped level and hands it to the game manager. Each activation
 * refreshes locks and stars, scrolls to `gm->levelno` and stands the character at that level's
 * point. `levelbtnclick` then compares that position with the walk's start, so the placement on
 * opening decides whether a first walk can play. With or without a walk, the path ends in
 * `loadlevel`, which deactivates the map's own object. `Datamanager::isLsopen` is true from
 * opening until then.
 */
#include "game/content/levelselector.h"

#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/task.h"
#include "engine/ui/animator.h"
#include "game/flow/gamemanager.h"
#include "game/screens/sound_manager.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

// The level number follows the prefix, so level 7 uses the key "onetime_anim7".
constexpr std::string_view kWalkKeyPrefix = "onetime_anim";
constexpr double kPlaceMoveSeconds = 0.01;
// Longer than `kLevelStartSeconds`: the level starts at 2 s, one second before the walk would
// reach its end.
constexpr double kWalkSeconds = 3;
constexpr double kLevelStartSeconds = 2;
// World positions of UI objects are screen pixels in single precision: a move onto a point
// lands on it to within rounding, so "standing on the point" allows a hundredth of a pixel.
constexpr float kSamePlaceSquared = 1e-4f;

// Entry `index` of a scene array, or an empty reference when the array has no such entry.
engine::Ref<engine::GameObject> entry(const std::vector<engine::Ref<engine::GameObject>>& list,
                                      int index) {
  // Callers compute indices from stored progress without checking the array's length. The empty
  // reference returned here is skipped by `set_active`, `animator_of` and `draw_above`.
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return {};
  return list[static_cast<std::size_t>(index)];
}

void set_active(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->set_active(active);
}

engine::Animator* animator_of(const engine::Ref<engine::GameObject>& object) {
  return object ? object->get_component<engine::Animator>() : nullptr;
}

void set_animator_enabled(const engine::Ref<engine::GameObject>& object, bool enabled) {
  if (auto* animator = animator_of(object)) animator->set_enabled(enabled);
}

// Stays squared to match `kSamePlaceSquared`, which is 0.01 squared. An offset of 0.006 on both x
// and y gives 0.000072, below 0.0001, and counts as the same place.
float squared_distance(engine::Vec3 a, engine::Vec3 b) {
  engine::Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

// The first walk into a level: where it starts, which bridge image the character is drawn
// above, the walk state, whether it is mirrored and where it ends.
struct Walk {
  // The character must already stand here for the walk to play; the walk does not bring it here
  // first.
  engine::Ref<engine::GameObject> start;
  engine::Ref<engine::GameObject> above;
  std::string_view state;
  bool mirrored = false;
  engine::Ref<engine::GameObject> end;
};

}  // namespace

// [SECTION] Opening --------------------------------------------------------------------

void levelselector::on_enable() {
  Datamanager::isLsopen = true;
  updatelockimg();
  scroll_to_current_level();
  AudOn();
  set_active(Blocker, false);
  if (auto* animator = animator_of(Girl)) animator->play("Girlidel");
  place_character();
}

// Locks and stars are only ever updated towards progress here: no lock is shown again and no star
// is hidden. With `Highestlevel` below 2 nothing is touched.
void levelselector::updatelockimg() {
  if (Datamanager::Highestlevel < 2) return;
  const int total = gm ? gm->totallevels : Datamanager::kLevels;
  // Progress can stand one past the last level. With 20 levels, a stored 21 becomes 20 and is
  // saved at once.
  if (Datamanager::Highestlevel > total) {
    --Datamanager::Highestlevel;
    Datamanager::SaveData();
  }
  // `Highestlevel` 5 runs i from 0 to 3, which hides the locks of levels 2 to 5.
  for (int i = 0; i <= Datamanager::Highestlevel - 2; ++i) {
    if (static_cast<std::size_t>(i) >= lockimg.size()) break;
    set_active(lockimg[static_cast<std::size_t>(i)], false);
  }
  const auto& passed = Datamanager::LevelPassed;
  for (int i = 0; i < Datamanager::kLevels; ++i) {
    if (static_cast<std::size_t>(i) >= passed.size() || !passed[static_cast<std::size_t>(i)])
      continue;
    // Switches off the animator of the star handled before, so after the loop `lastLevelsucess` is
    // the index of the highest passed level and the earlier stars stand still.
    set_animator_enabled(entry(starimg, lastLevelsucess), false);
    set_active(entry(starimg, i), true);
    lastLevelsucess = i;
  }
  // `tempvalue` remembers the last star that was animated. If levels 1 to 4 are passed, it goes
  // from 0 to 3 and star 3 animates; on the next opening 3 is not below 3, so the star stays
  // still.
  if (tempvalue < lastLevelsucess) {
    tempvalue = lastLevelsucess;
    set_animator_enabled(entry(starimg, lastLevelsucess), true);
  }
}

void levelselector::scroll_to_current_level() {
  if (!sr || !gm) return;
  // One level is a 120th of the map's height, measured from its bottom.
  float y = static_cast<float>(gm->levelno) * 0.008333334f - 0.02f;
  // Level 12 gives 0.1 - 0.02 = 0.08, and level 1 gives a value slightly below 0.
  sr->set_normalized_position({0.5f, y});
}

void levelselector::bottomPos() {
  scroll_to_current_level();
}

void levelselector::draw_above(const engine::Ref<engine::GameObject>& image) {
  if (!Girl || !image) return;
  // Sibling indices can be compared only under one parent, so with different parents the drawing
  // order is left as it is.
  if (Girl->parent() != image->parent()) {
    log("levelselector: the character and the bridge image are not siblings");
    return;
  }
  Girl->set_sibling_index(image->sibling_index() + 1);
}

// For levels 2 to 20 the point is the same `posBridge` entry from which `levelbtnclick` starts the
// walk: level 5 uses entry 3 in both. Changing one without the other would stop the first walk
// from playing.
void levelselector::place_character() {
  if (!gm || !Girl) return;
  const int n = gm->levelno;
  engine::Ref<engine::GameObject> point;
  if (n == 1) {
    draw_above(entry(bridge, 0));
    point = Playertarget1;
  } else if (n >= 2 && n <= Datamanager::kLevels) {
    draw_above(entry(bridge, n - 2));
    point = entry(posBridge, n - 2);
  }
  if (point) engine().platform().tweener->move_onto(*Girl, *point, kPlaceMoveSeconds);
}

// [SECTION] Choosing a level -----------------------------------------------------------

void levelselector::levelbtnclick(std::int32_t levelnumber) {
  // A level beyond the progress shows the popup and leaves `gm->levelno` unchanged.
  if (levelnumber > Datamanager::Highestlevel) {
    set_active(popup, true);
    return;
  }
  if (gm) gm->levelno = levelnumber;
  set_active(Blocker, true);
  const std::string key = std::string(kWalkKeyPrefix) + std::to_string(levelnumber);
  if (levelnumber < 1 || levelnumber > Datamanager::kLevels) return;
  AudOff();

  Walk walk;
  if (levelnumber == 1) {
    walk = {entry(posBridge, 0), entry(bridge, 0), "walkRight", false, Playertarget1};
  } else {
    // Level 5 gives k = 3 and, being odd, a mirrored walk; level 6 gives k = 4 and an unmirrored
    // one.
    const int k = levelnumber - 2;
    walk = {entry(posBridge, k), entry(bridge, k), "walkLeft", levelnumber % 2 == 1,
            entry(Playertarget, k)};
  }
  auto& prefs = engine().preferences();
  // The walk needs all of these: the character on the start point, no stored key for this level,
  // and the level being the highest reached. Otherwise the level starts at once.
  const bool first_walk =
      Girl && walk.start && walk.end &&
      squared_distance(Girl->world_position(), walk.start->world_position()) < kSamePlaceSquared &&
      !prefs.has(key) && levelnumber == Datamanager::Highestlevel;

  if (!first_walk) {
    loadlevel();
  } else {
    // Stored before the walk begins, so an interrupted walk is not played again.
    prefs.set_int(key, 1);
    draw_above(walk.above);
    if (auto* animator = animator_of(Girl)) animator->play(walk.state);
    // A negative x scale flips the character; `complete` sets it back.
    if (walk.mirrored) Girl->transform().local_scale = {-1, 1, 1};
    // The callback holds a reference and tests it, because the map component may be gone by the
    // time the walk ends.
    engine().platform().tweener->move_to(*Girl, walk.end->world_position(), kWalkSeconds,
                                         [self = engine::Ref<levelselector>(this)] {
                                           if (self) self->complete();
                                         });
    start_task(loading());
    if (levelnumber == 6) log("check level6 point1 Forest to G_yard");
    if (levelnumber == 7) log("check point");
  }
  if (levelnumber == 6) log("check level6 point2 Direct To Level");
}

engine::Task levelselector::loading() {
  co_await engine::seconds(kLevelStartSeconds);
  AudOff();
  loadlevel();
}

// The level's objects are activated before `startintro`, which can go straight on to starting the
// part. Deactivating the map comes after that, and the next activation runs `on_enable` again.
void levelselector::loadlevel() {
  set_active(level, true);
  set_active(maincanvas, true);
  if (gm) gm->startintro();
  game_object().set_active(false);
  Datamanager::isLsopen = false;
}

void levelselector::complete() {
  if (Girl) Girl->transform().local_scale = {1, 1, 1};
}

void levelselector::targetComplete() {
  if (!gm) return;
  const int n = gm->levelno;
  // Levels 1 and 2 move the character to `posBridge` entry 1, the waiting point of level 3. Levels
  // 3 and 4 just log, and other levels do nothing.
  if (n == 3 || n == 4) {
    log("Level 04 and Level 03");
  } else if (n == 1 || n == 2) {
    auto point = entry(posBridge, 1);
    if (Girl && point) engine().platform().tweener->move_onto(*Girl, *point, kPlaceMoveSeconds);
  }
}

// Without a `SoundManager` instance the map opens silently.
void levelselector::AudOn() {
  if (SoundManager::instance) SoundManager::instance->startAud_Home();
}

void levelselector::AudOff() {
  if (SoundManager::instance) SoundManager::instance->stopAud_Home();
}

}  // namespace game
