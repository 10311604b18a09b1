#include "game/scenes/game_scene.h"

#include <array>
#include <memory>
#include <string>

#include "engine/media/audio_source.h"
#include "engine/media/render_texture.h"
#include "engine/media/video_player.h"
#include "engine/ui/raw_image.h"
#include "game/flow/gamemanager.h"
#include "game/flow/intro_vid_ctrl.h"
#include "game/flow/loading_circle.h"
#include "game/playback/partctrl.h"
#include "game/scenes/download_builder.h"
#include "game/scenes/ui_builder.h"
#include "game/screens/sound_manager.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// The clip slots under the part controller, in child order.
constexpr std::array<const char*, 8> kClipSlots = {
    "walk0", "idelvid", "r0", "w0", "wrong2", "wroung1loop", "wroung2loop", "idelvid02"};

// A full-screen video with its display image, which stays off until the first picture.
engine::VideoPlayer& video_slot(engine::Engine& engine, std::string name, GameObject& parent,
                                const std::shared_ptr<engine::RenderTexture>& texture) {
  auto& slot = ui::element(engine, std::move(name), parent, ui::stretch());
  auto& player = slot.add_component<engine::VideoPlayer>();
  player.target_texture = texture;
  auto& display = slot.add_component<engine::RawImage>();
  display.set_texture(texture);
  display.set_raycast_target(false);
  display.set_enabled(false);
  return player;
}

// A popup: a full-screen dimmer that blocks touches, with a panel in the middle.
GameObject& popup(engine::Engine& engine, std::string name, GameObject& parent,
                  std::string message) {
  auto& root = ui::element(engine, std::move(name), parent, ui::stretch());
  ui::image(root, {0, 0, 0, 0.6f}, true);
  auto& panel = ui::element(engine, "panel", root, ui::at({0.5f, 0.5f}, {}, {860, 620}));
  ui::image(panel, {0.97f, 0.95f, 0.9f, 1}, true);
  ui::label(engine, ui::element(engine, "message", panel, ui::at({0.5f, 0.65f}, {}, {760, 260})),
            std::move(message), 48);
  root.set_active(false);
  return root;
}

// A part indicator: a slot with a tick (child 0) and a cross (child 1).
GameObject& part_indicator(engine::Engine& engine, std::string name, GameObject& parent, float x) {
  auto& indicator =
      ui::element(engine, std::move(name), parent, ui::at({0.5f, 1}, {x, -110}, {110, 110}));
  ui::image(indicator, {1, 1, 1, 0.35f}, false);
  ui::image(ui::element(engine, "tick", indicator, ui::stretch()), {0.3f, 0.85f, 0.4f, 1}, false);
  ui::image(ui::element(engine, "cross", indicator, ui::stretch()), {0.9f, 0.25f, 0.2f, 1}, false);
  return indicator;
}

// A choice button: background, child 0 the picture that receives touches, child 1 the
// result mark shown after the choice.
GameObject& choice_button(engine::Engine& engine, std::string name, GameObject& panel, float x) {
  auto& button =
      ui::element(engine, std::move(name), panel, ui::at({0.5f, 0.5f}, {x, 0}, {320, 320}));
  ui::image(button, {1, 1, 1, 0.9f}, false);
  ui::image(ui::element(engine, "picture", button, ui::at({0.5f, 0.5f}, {}, {290, 290})),
            Color::white(), true);
  auto& mark = ui::element(engine, "mark", button, ui::at({1, 1}, {-30, -30}, {90, 90}));
  ui::image(mark, Color::white(), false);
  mark.set_active(false);
  return button;
}

GameObject& choice_panel(engine::Engine& engine, std::string name, GameObject& parent,
                         std::initializer_list<const char*> buttons,
                         std::vector<engine::Ref<GameObject>>& list) {
  auto& panel =
      ui::element(engine, std::move(name), parent, ui::at({0.5f, 0}, {0, 330}, {1080, 400}));
  float spacing = 350;
  float x = -spacing * (static_cast<float>(buttons.size()) - 1) / 2;
  for (const char* button : buttons) {
    list.emplace_back(choice_button(engine, button, panel, x));
    x += spacing;
  }
  panel.set_active(false);
  return panel;
}

// A click action that calls the game manager while it exists.
std::function<void()> on_gm(const engine::Ref<gamemanager>& gm, void (gamemanager::*operation)()) {
  return [gm, operation] {
    if (gm) (gm.get()->*operation)();
  };
}

}  // namespace

void build_game_scene(engine::Engine& engine, const SceneMedia& media) {
  auto texture = std::make_shared<engine::RenderTexture>(1080, 1920);
  engine.create_object("Main Camera");
  auto& gm = engine.create_object("gamemanager").add_component<gamemanager>();
  gm.texture = texture;
  gm.bgimg = media.backgrounds;
  gm.ShouldSendEvents = true;

  // --- Sound holder ---------------------------------------------------------------------
  auto& sound_object = engine.create_object("SoundManager");
  auto& sounds = sound_object.add_component<SoundManager>();
  auto sound = [&](const char* name, bool loop) {
    auto& source = engine.create_object(name, &sound_object).add_component<engine::AudioSource>();
    if (auto it = media.sounds.find(name); it != media.sounds.end()) source.clip = it->second;
    source.loop = loop;
    return engine::Ref<engine::AudioSource>(source);
  };
  sounds.gameover = sound("gameover", false);
  sounds.optionbtn = sound("optionbtn", false);
  sounds.rightclick = sound("rightclick", false);
  sounds.lelselector = sound("lelselector", true);
  sounds.levelsucess01 = sound("levelsucess01", false);
  sounds.levelsucess02 = sound("levelsucess02", false);
  gm.sm = sounds;

  // --- Video canvas: background, clip slots, intro, tail end ----------------------------
  auto& videocanvas = ui::canvas(engine, "videocanvas", 0);
  gm.videocanvas = videocanvas;
  gm.videocanvasscaler = videocanvas.get_component<engine::CanvasScaler>();
  auto& background =
      ui::image(ui::element(engine, "bgImage", videocanvas, ui::stretch()), Color::white(), false);
  if (!media.backgrounds.empty()) background.set_sprite(media.backgrounds.front());
  gm.bgImage = background;

  auto& part_object = ui::element(engine, "partctrl", videocanvas, ui::stretch());
  auto& part = part_object.add_component<partctrl>();
  part.audio = part_object.add_component<engine::AudioSource>();
  part.audio->loop = true;
  part.level1bg = media.level1bg;
  part.level1imgs = media.level1imgs;
  part.gm = gm;
  for (const char* slot : kClipSlots) video_slot(engine, slot, part_object, texture);
  gm.part = part;

  auto& intro_player = video_slot(engine, "intro", videocanvas, texture);
  intro_player.clip = media.intro;
  intro_player.play_on_awake = true;
  auto& intro = intro_player.game_object();
  intro.get_component<engine::RawImage>()->set_enabled(true);
  intro.add_component<IntroVidCtrl>();
  auto& skip = ui::button(engine, "introcontrol", intro, ui::at({1, 0}, {-170, 120}, {260, 110}),
                          "SKIP", on_gm(gm, &gamemanager::loopreached));
  skip.game_object().set_active(false);
  gm.intro = intro;

  auto& tailend = video_slot(engine, "tailendvideo", videocanvas, texture).game_object();
  tailend.set_active(false);
  gm.tailendvideo = tailend;

  // --- Main canvas: the playing screen and its popups ------------------------------------
  auto& maincanvas = ui::canvas(engine, "maincanvas", 1);
  gm.maincanvas = maincanvas;
  gm.maincanvasscaler = maincanvas.get_component<engine::CanvasScaler>();

  part.succes1 = part_indicator(engine, "succes1", maincanvas, -140);
  part.succes2 = part_indicator(engine, "succes2", maincanvas, 0);
  part.succes3 = part_indicator(engine, "succes3", maincanvas, 140);
  part.home = ui::button(engine, "home", maincanvas, ui::at({0, 1}, {110, -110}, {130, 130}),
                         "HOME", on_gm(gm, &gamemanager::loadhomepage))
                  .game_object();
  part.home->set_active(false);
  part.s1 = choice_panel(engine, "s1", maincanvas, {"right", "wrong"}, part.btnarray);
  part.s2 = choice_panel(engine, "s2", maincanvas, {"right", "wrong", "wrong1"}, part.btnarray2);
  part.gameover = popup(engine, "gameover", maincanvas, "Game over");
  part.levelsucces = popup(engine, "levelsucces", maincanvas, "Level complete");

  auto& finalpopup =
      popup(engine, "finalpopup", maincanvas, "You have played every level of Glimmerfen!");
  ui::button(engine, "ok", finalpopup.child(0), ui::at({0.5f, 0.2f}, {}, {360, 120}), "OK",
             on_gm(gm, &gamemanager::loadhomepage));
  gm.finalpopup = finalpopup;

  auto& levelselector = ui::element(engine, "levelselector", maincanvas, ui::stretch());
  ui::image(levelselector, {0.15f, 0.3f, 0.2f, 1}, true);
  levelselector.set_active(false);
  gm.levelselector = levelselector;
  gm.nointernetpopup = popup(engine, "nointernetpopup", maincanvas, "No internet connection");
  gm.downlodingpopup = popup(engine, "downlodingpopup", maincanvas, "Downloading the level");

  auto& loading = ui::element(engine, "lodingbar", maincanvas, ui::stretch());
  ui::image(loading, {0, 0, 0, 0.75f}, true);
  auto& spinner = ui::element(engine, "spinner", loading, ui::at({0.5f, 0.5f}, {}, {140, 140}));
  ui::image(spinner, Color::white(), false);
  spinner.add_component<LoadingCircle>().speed = -180;
  loading.set_active(false);
  gm.lodingbar = loading;

  build_downloads(engine, gm);
}

}  // namespace game
