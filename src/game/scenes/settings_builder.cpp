/*
 * Lays out the settings screen under a root object it is given, and makes the button that opens
 * that screen. SettingsCtrl goes on the root first; the objects built after it are stored in its
 * fields, and their clicks come back to it through on_settings. Each switch hands its overlay back
 * by reference, so the controller and the icon's follower share one object. The template carries a
 * build function, so making the template creates no objects.
 */
#include "game/scenes/settings_builder.h"

#include <string>

#include "engine/ui/animator.h"
#include "game/flow/spwan_canvas.h"
#include "game/scenes/icon_follows_switch.h"
#include "game/scenes/screen_parts.h"
#include "game/screens/settings_ctrl.h"

namespace game {

namespace {

using engine::GameObject;

constexpr int kSortOrder = 3;  // above the map

// A click action that calls the settings screen while it exists.
template <typename Action>
std::function<void()> on_settings(const engine::Ref<SettingsCtrl>& settings, Action action) {
  // The closure copies the Ref, since the parameter refers to a local of the build function that
  // is gone by the time of a click. After the screen is destroyed, a click does nothing.
  return [settings, action] {
    if (settings) action(*settings.get());
  };
}

// A switch: a button whose glow pulses while its animator runs, with its dimming overlay
// "Dimeffets" on top (hidden); its icon (none for `on` None) shows the switch's state.
GameObject& settings_switch(engine::Engine& engine, std::string name, GameObject& group, float y,
                            std::string text, std::function<void()> on_click,
                            engine::Ref<GameObject>& overlay, engine::Icon on, engine::Icon off) {
  auto& button =
      ui::button(engine, std::move(name), group, ui::at({0.5f, 0.5f}, {0, y}, {700, 150}),
                 std::move(text), std::move(on_click), on)
          .game_object();
  auto& glow = ui::element(engine, "glow", button, ui::at({1, 0.5f}, {-70, 0}, {60, 60}));
  auto& light = ui::disc(glow, ui::palette::kTeal, false);
  button.add_component<engine::Animator>().add_state("on", ui::pulse(light, 1.2, 0.5f));
  auto& dim = ui::element(engine, "Dimeffets", button, ui::stretch());
  // Added last, so it covers the label, the icon and the glow. It takes no raycasts, which leaves
  // the click to the button beneath, and its radius of 75 is half the button's height of 150,
  // matching the pill's ends.
  ui::image(dim, {0.05f, 0.06f, 0.09f, 0.7f}, false, 75);
  dim.set_active(false);
  overlay = dim;
  if (on != engine::Icon::None) {
    // The button helper returns no handle to its icon, so the icon is found by the name pill gave
    // it. Renaming that child there would leave the switch without its follower, and nothing would
    // report it.
    for (std::size_t i = 0; i < button.child_count(); ++i) {
      if (button.child(i).name() != "icon") continue;
      auto& follow = button.child(i).add_component<IconFollowsSwitch>();
      follow.overlay = dim;
      follow.on = on;
      follow.off = off;
    }
  }
  return button;
}

void build_settings_screen(GameObject& root) {
  engine::Engine& engine = root.engine();
  ui::make_canvas(root, kSortOrder);
  auto& settings = root.add_component<SettingsCtrl>();
  engine::Ref<SettingsCtrl> self(settings);

  ui::image(ui::element(engine, "dimmer", root, ui::stretch()), ui::palette::kDimmer, true);
  auto& panel = ui::element(engine, "panel", root, ui::at({0.5f, 0.5f}, {}, {940, 1400}));
  ui::image(panel, ui::palette::kPanel, true, ui::kPanelRadius);
  ui::image(ui::element(engine, "border", panel, ui::stretch()), ui::palette::kBorder, false,
            ui::kPanelRadius)
      .set_outline_width(ui::kBorderWidth);
  ui::text(engine, "title", panel, ui::at({0.5f, 1}, {0, -120}, {560, 120}), "Settings",
           ui::type::kTitle, true)
      .set_color(ui::palette::kAmber);

  // The switches' group slides into place when the screen starts.
  auto& group = ui::element(engine, "centeronjs", panel, ui::at({0.5f, 0.5f}, {0, 40}, {760, 560}));
  settings.centeronjs = group;
  settings.musicBtn =
      settings_switch(engine, "musicBtn", group, 200, "Music",
                      on_settings(self, [](SettingsCtrl& s) { s.MusicBtnClick(); }),
                      settings.Dimeffets[0], engine::Icon::MusicOn, engine::Icon::MusicOff);
  settings.sndBtn =
      settings_switch(engine, "sndBtn", group, 0, "Sound effects",
                      on_settings(self, [](SettingsCtrl& s) { s.SounFxBtnClick(); }),
                      settings.Dimeffets[1], engine::Icon::SoundOn, engine::Icon::SoundOff);
  settings.vibrateBtn =
      settings_switch(engine, "vibrateBtn", group, -200, "Vibration",
                      on_settings(self, [](SettingsCtrl& s) { s.VibarteBtnClick(); }),
                      settings.Dimeffets[2], engine::Icon::None, engine::Icon::None);

  struct Link {
    const char* name;
    const char* text;
  };
  // A row's index is also the number passed to VistUrls, so "privacyPolicy" asks for 1. Reordering
  // the rows changes the numbers as well as the places.
  const Link links[] = {{"appPage", "Rate us"},
                        {"privacyPolicy", "Privacy"},
                        {"userAgreement", "Terms"},
                        {"socialPage", "Community"}};
  // The links are the quieter kind of button, two by two, every label at the same size.
  for (int i = 0; i < 4; ++i) {
    // Index 2 lands at (-200, 160), the lower left. With links of 370 by 110, the gaps across and
    // down are both 30.
    float x = i % 2 == 0 ? -200.0f : 200.0f;
    float y = i < 2 ? 300.0f : 160.0f;
    auto& link =
        ui::quiet_button(engine, links[i].name, panel, ui::at({0.5f, 0}, {x, y}, {370, 110}),
                         links[i].text, on_settings(self, [i](SettingsCtrl& s) { s.VistUrls(i); }));
    // A link needs a non-empty text: pill makes a label for nothing less, and this pointer is used
    // unchecked.
    link.game_object().get_component_in_children<engine::Text>()->set_font_size(ui::type::kSmall);
  }
  ui::icon_button(engine, "back", panel,
                  ui::at({0, 1}, {110, -120}, {ui::kIconButton, ui::kIconButton}),
                  engine::Icon::Back, on_settings(self, [](SettingsCtrl& s) { s.GobackHome(); }))
      .set_back(true);
}

}  // namespace

engine::Prefab settings_template() {
  return {"SettingsCanvas", build_settings_screen};
}

GameObject& build_settings_button(engine::Engine& engine, GameObject& parent,
                                  const ui::Placement& placement) {
  // Made without an action, because the listener needs the spawner, which is itself a component of
  // this button.
  auto& button = ui::icon_button(engine, "settings", parent, placement, engine::Icon::Settings);
  auto& spawner = button.game_object().add_component<SpwanCanvas>();
  spawner.canvas = settings_template();
  button.add_listener([spawner = engine::Ref<SpwanCanvas>(spawner)] {
    if (spawner) spawner->SpawnCanvas();
  });
  return button.game_object();
}

}  // namespace game
