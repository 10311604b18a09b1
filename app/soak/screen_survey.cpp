/*
 * Surveys the running game's UI for the soak's random player. survey() finds the gamemanager,
 * walks the screens it refers to and passes their buttons to a Surveyor, which records a way when
 * a tap gets through and a fault when a required button is blocked. Both answers rest on
 * reachable(), which asks the engine's own hit test. Screens are checked independently, so one
 * survey can hold ways from several at once. The order of the offers matters: the soak's Runner
 * maps one random draw onto the ways in sequence, so reordering them changes what a seed plays.
 */
#include "soak/screen_survey.h"

#include <string_view>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "game/content/levelselector.h"
#include "game/flow/gamemanager.h"
#include "game/playback/partctrl.h"
#include "game/screens/levelsucces.h"
#include "game/state/datamanager.h"

namespace soak {

namespace {

using engine::GameObject;

bool shown(const engine::Ref<GameObject>& object) {
  return object && object->active_in_hierarchy();
}

// The object at `tail` below `root` (a path relative to it), or null.
GameObject* below(engine::Engine& engine, const engine::Ref<GameObject>& root,
                  std::string_view tail) {
  if (!root) return nullptr;
  return engine.find(root->path() + "/" + std::string(tail));
}

// Collects the result while survey() walks the screens. offer() and require() are separate because
// a button may be optional, and because the autoplay switch must be tappable without being a way
// on.
class Surveyor {
 public:
  explicit Surveyor(engine::Engine& engine) : engine_(engine) {}

  // Adds `object` as a way on when a tap reaches it.
  bool offer(GameObject* object, WayKind kind, std::string label = {}) {
    if (!object || !reachable(engine_, *object)) return false;
    result.ways.push_back({kind, object->path(), std::move(label)});
    return true;
  }
  // Notes a fault when `object` (a button its screen must offer) cannot be reached.
  void require(GameObject* object, std::string_view what) {
    // An object that doesn't exist is no fault; only one that exists and can't be tapped is.
    if (!object) return;
    if (!reachable(engine_, *object)) {
      result.faults.push_back(std::string(what) + " (" + object->path() + ") is covered by " +
                              what_covers(engine_, *object));
    }
  }

  Survey result;

 private:
  engine::Engine& engine_;
};

}  // namespace

// Works from the outside in: active, laid out, centre on the screen, then the hit test. Changes
// nothing, so it may be called at any moment of a frame.
bool reachable(engine::Engine& engine, GameObject& object) {
  if (!object.active_in_hierarchy()) return false;
  auto rect = engine::screen_rect(object);
  if (!rect) return false;
  // Off the screen (a level scrolled out of the map's view) no finger reaches it.
  const engine::Vec2 centre = rect->center();
  const engine::Vec2 screen = engine::screen_size(engine);
  if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y) return false;
  GameObject* target = engine::UiSystem::click_receiver(object);
  if (!target) return false;
  GameObject* hit = engine.ui().hit_test(rect->center());
  // Receivers are compared rather than the objects hit, since the topmost hit may be a child of
  // the button, such as its caption, whose click goes to the same receiver.
  if (!hit || engine::UiSystem::click_receiver(*hit) != target) return false;
  const auto* button = target->get_component<engine::Button>();
  // A receiver without a Button component counts as reachable; a Button must also be enabled and
  // interactable.
  return !button || (button->enabled() && button->interactable());
}

// The path can be the object's own when its button is merely switched off, as reachable() fails
// then too.
std::string what_covers(engine::Engine& engine, GameObject& object) {
  auto rect = engine::screen_rect(object);
  GameObject* hit = rect ? engine.ui().hit_test(rect->center()) : nullptr;
  return hit ? hit->path() : std::string("nothing");
}

Survey survey(engine::Engine& engine) {
  Surveyor s(engine);
  GameObject* manager = engine.find("gamemanager");
  auto* gm = manager ? manager->get_component<game::gamemanager>() : nullptr;
  if (!gm) return s.result;  // the boot scene: nothing to tap yet, the game comes by itself

  s.result.settings_open = static_cast<bool>(gm->SettingsCanvas);
  // Settings and the no-connection popup may rightly cover the other screens, so while either is
  // up nothing is required. Offers go on, as reachable() drops the covered buttons by itself.
  const bool overlay = s.result.settings_open || shown(gm->nointernetpopup);

  // The intro's skip control.
  if (gm->intro) s.offer(below(engine, gm->intro, "introcontrol"), WayKind::Ok);

  if (auto part = gm->part) {
    // The choice panel on screen, until a choice is made.
    const engine::Ref<GameObject>& panel = shown(part->s2) ? part->s2 : part->s1;
    if (shown(panel) && !part->nofunctioncalled) {
      const char* labels[] = {"right", "wrong", "wrong2"};
      // The label comes from the child's position: child 0 is "right", 1 "wrong", 2 "wrong2". The
      // tap goes to the first child of each, and further children are ignored.
      for (std::size_t i = 0; i < panel->child_count() && i < 3; ++i) {
        GameObject& picture = panel->child(i).child(0);
        s.offer(&picture, WayKind::Choice, labels[i]);
        if (!overlay) s.require(&picture, std::string("the choice ") + labels[i]);
      }
    }
    if (shown(part->gameover)) {
      GameObject* go_on = below(engine, part->gameover, "panel/continue");
      s.offer(go_on, WayKind::Continue, "continue");
      s.offer(below(engine, part->gameover, "panel/nothanks"), WayKind::Continue, "nothanks");
      if (!overlay) s.require(go_on, "the game-over screen's continue");
    }
    if (shown(part->levelsucces) && gm->Ls) {
      auto& ls = *gm->Ls;
      // Next and Retry may be absent or blocked without a fault; of this screen's buttons only
      // Home and the autoplay switch are required.
      if (ls.Next) s.offer(&ls.Next->game_object(), WayKind::Success, "next");
      if (ls.Retry) s.offer(&ls.Retry->game_object(), WayKind::Success, "retry");
      GameObject* home = below(engine, part->levelsucces, "panel/Home");
      s.offer(home, WayKind::Success, "home");
      if (shown(ls.RateUspop)) {
        s.offer(below(engine, ls.RateUspop, "panel/Rate"), WayKind::Ok);
        s.offer(below(engine, ls.RateUspop, "panel/Close"), WayKind::Ok);
      }
      if (!overlay) {
        s.require(home, "the success screen's Home");
        s.require(gm->AutoplayParent.get(), "the autoplay switch");
      }
    }
  }

  if (shown(gm->finalpopup)) {
    // The soak's Runner recognises the end of the game by a tapped path ending in
    // "finalpopup/panel/ok".
    GameObject* ok = below(engine, gm->finalpopup, "panel/ok");
    s.offer(ok, WayKind::Ok);
    if (!overlay) s.require(ok, "the final popup's OK");
  }

  if (shown(gm->nointernetpopup)) {
    s.offer(below(engine, gm->nointernetpopup, "panel/close"), WayKind::Ok);
    s.offer(below(engine, gm->nointernetpopup, "panel/home"), WayKind::Ok);
  }

  if (shown(gm->levelselector)) {
    auto* map = gm->levelselector->get_component<game::levelselector>();
    if (map && shown(map->popup)) s.offer(below(engine, map->popup, "panel/ok"), WayKind::Ok);
    s.offer(below(engine, gm->levelselector, "parentAd/panel/close"), WayKind::Ok);
    for (int level = 1; level <= game::Datamanager::kLevels; ++level) {
      // With Highestlevel at 3, level1 to level3 are offered, less those scrolled out of view. The
      // label must stay a plain number, as the Runner parses it to weigh the highest level.
      if (level > game::Datamanager::Highestlevel) break;
      s.offer(below(engine, gm->levelselector, "sr/content/level" + std::to_string(level)),
              WayKind::Map, std::to_string(level));
    }
  }

  if (gm->SettingsCanvas) s.offer(below(engine, gm->SettingsCanvas, "panel/back"), WayKind::Ok);
  return s.result;
}

}  // namespace soak
