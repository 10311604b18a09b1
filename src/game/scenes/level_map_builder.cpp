#include "game/scenes/level_map_builder.h"

#include <string>

#include "engine/ui/animator.h"
#include "engine/ui/scroll_rect.h"
#include "game/content/levelsel_aud.h"
#include "game/content/levelselector.h"
#include "game/flow/gamemanager.h"
#include "game/scenes/outreach_builder.h"
#include "game/scenes/screen_parts.h"
#include "game/scenes/settings_builder.h"
#include "game/scenes/ui_builder.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

using engine::GameObject;
using engine::Vec2;

constexpr int kSortOrder = 2;  // above the playing screen (1), below the settings screen
// The map scrolls by a 120th of its hidden height per level: with levels 200 units apart
// the current level sits 760 units above the bottom of the screen.
constexpr float kLevelSpacing = 200;
constexpr float kMapHeight = 1920 + 120 * kLevelSpacing;

// Where level n's button sits on the map, from its bottom centre: the levels zig-zag,
// odd ones right, even ones left, with a bridge between each two.
Vec2 level_spot(int n) {
  return {n % 2 == 1 ? 220.0f : -220.0f, kLevelSpacing * static_cast<float>(n) + 280};
}
Vec2 bridge_spot(int n) {
  return {0, level_spot(n).y - 100};
}

ui::Placement on_map(Vec2 spot, Vec2 size) {
  return ui::at({0.5f, 0}, spot, size);
}

// An empty marker the character moves to.
engine::Ref<GameObject> point(engine::Engine& engine, std::string name, GameObject& content,
                              Vec2 spot) {
  return ui::element(engine, std::move(name), content, on_map(spot, {10, 10}));
}

void add_character_states(GameObject& girl) {
  auto& animator = girl.add_component<engine::Animator>();
  auto& body = *girl.get_component<engine::Image>();
  animator.add_state("Girlidel", ui::pulse(body, 2.0, 0.85f));
  animator.add_state("walkRight", ui::pulse(body, 0.5, 0.7f));
  animator.add_state("walkLeft", ui::pulse(body, 0.5, 0.7f));
  animator.set_default_state("Girlidel");
}

}  // namespace

GameObject& build_level_map(engine::Engine& engine, gamemanager& gm) {
  auto& root = ui::make_canvas(engine.create_object("levelselector"), kSortOrder);
  auto& map = root.add_component<levelselector>();
  root.add_component<levelselAud>();
  map.gm = gm;
  map.level = gm.videocanvas;
  map.maincanvas = gm.maincanvas;

  // --- The scrolling map -------------------------------------------------------------
  auto& view = ui::element(engine, "sr", root, ui::stretch());
  auto& scroll = view.add_component<engine::ScrollRect>();
  scroll.set_horizontal(false);
  map.sr = scroll;
  ui::Placement content_place{{0.5f, 0}, {0.5f, 0}, {0, 0}, {1080, kMapHeight}, {0.5f, 0}};
  auto& content = ui::element(engine, "content", view, content_place);
  ui::image(content, {0.10f, 0.24f, 0.22f, 1}, true);
  scroll.set_content(engine::Ref(content.get_component<engine::RectTransform>()));

  // Bridges first: the character is drawn just above the bridge of its level, so below
  // the later bridges and below everything that follows them.
  for (int n = 2; n <= Datamanager::kLevels; ++n) {
    auto& plank = ui::element(engine, "bridge" + std::to_string(n), content,
                              on_map(bridge_spot(n), {440, 50}));
    ui::image(plank, {0.58f, 0.43f, 0.28f, 1}, false, 25);
    map.bridge.emplace_back(plank);
  }
  auto& girl = ui::element(engine, "Girl", content, on_map({}, {120, 170}));
  ui::image(girl, {0.96f, 0.62f, 0.70f, 1}, false, 60);
  add_character_states(girl);
  map.Girl = girl;

  Vec2 first_place = level_spot(1) + Vec2{0, 150};
  map.Playertarget1 = point(engine, "Playertarget1", content, first_place);
  girl.get_component<engine::RectTransform>()->set_anchored_position(first_place);
  for (int n = 2; n <= Datamanager::kLevels; ++n) {
    map.posBridge.push_back(
        point(engine, "posBridge" + std::to_string(n), content, bridge_spot(n) + Vec2{0, 80}));
    map.Playertarget.push_back(
        point(engine, "Playertarget" + std::to_string(n), content, level_spot(n) + Vec2{0, 150}));
  }

  // --- Level buttons, locks over the unreached ones, stars on the passed ones ----------
  for (int n = 1; n <= Datamanager::kLevels; ++n) {
    auto& level =
        ui::button(engine, "level" + std::to_string(n), content, on_map(level_spot(n), {170, 170}),
                   std::to_string(n), [map = engine::Ref<levelselector>(map), n] {
                     if (map) map->levelbtnclick(n);
                   });
    // The level's number fills the disc.
    auto* number = level.game_object().get_component_in_children<engine::Text>();
    number->set_font_size(ui::type::kTitle);
    auto* rect = number->game_object().get_component<engine::RectTransform>();
    rect->set_offset_min({0, 0});
    rect->set_offset_max({0, 0});
    auto& edge = ui::element(engine, "edge", level.game_object(), ui::stretch());
    ui::disc(edge, {1, 1, 1, 0.5f}, false).set_outline_width(6);
  }
  // A lock covers an unreached level's number: a dark disc the button's size with the lock.
  for (int n = 2; n <= Datamanager::kLevels; ++n) {
    auto& lock = ui::element(engine, "lockimg" + std::to_string(n), content,
                             on_map(level_spot(n), {170, 170}));
    ui::disc(lock, {0.10f, 0.12f, 0.17f, 0.94f}, false);
    auto& edge = ui::element(engine, "edge", lock, ui::stretch());
    ui::disc(edge, {0.55f, 0.58f, 0.66f, 0.8f}, false).set_outline_width(6);
    ui::icon(engine, "icon", lock, ui::at({0.5f, 0.5f}, {}, {86, 86}), engine::Icon::Lock,
             {0.62f, 0.66f, 0.74f, 1});
    map.lockimg.emplace_back(lock);
  }
  for (int n = 1; n <= Datamanager::kLevels; ++n) {
    auto& star = ui::element(engine, "starimg" + std::to_string(n), content,
                             on_map(level_spot(n) + Vec2{72, 72}, {84, 84}));
    auto& shine = ui::image(star, {1, 0.84f, 0.30f, 1}, false);
    shine.set_icon(engine::Icon::Star);
    auto& animator = star.add_component<engine::Animator>();
    animator.add_state("shine", ui::pulse(shine, 0.8, 0.4f));
    animator.set_enabled(false);  // the map switches on the newest star's animation
    star.set_active(false);
    map.starimg.emplace_back(star);
  }
  auto& more = ui::element(engine, "comingsoon", content,
                           on_map({0, level_spot(Datamanager::kLevels).y + 400}, {900, 200}));
  ui::label(engine, more, "More levels are on their way", ui::type::kBody);

  // --- Over the map: the bar, popups and the blocker -------------------------------------
  build_share_button(engine, root, ui::at({0, 1}, {100, -100}, {ui::kIconButton, ui::kIconButton}));
  build_settings_button(engine, root,
                        ui::at({1, 1}, {-100, -100}, {ui::kIconButton, ui::kIconButton}));
  build_self_promotion(engine, root);

  auto& locked =
      ui::popup(engine, "popup", root, "Locked", "Finish the levels before this one first.");
  ui::icon(engine, "lock", locked.child(0), ui::at({0.5f, 1}, {-250, -110}, {80, 80}),
           engine::Icon::Lock, ui::palette::kAmber);
  ui::button(engine, "ok", locked.child(0), ui::at({0.5f, 0}, {0, 110}, {380, 120}), "OK",
             [popup = engine::Ref<GameObject>(locked)] {
               if (popup) popup->set_active(false);
             })
      .set_back(true);
  map.popup = locked;

  auto& blocker = ui::element(engine, "Blocker", root, ui::stretch());
  ui::image(blocker, {0, 0, 0, 0}, true);
  blocker.set_active(false);
  map.Blocker = blocker;

  root.set_active(false);
  return root;
}

}  // namespace game
