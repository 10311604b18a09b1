#include "game/scenes/game_scene.h"

#include <array>
#include <memory>
#include <string>

#include "engine/media/audio_source.h"
#include "engine/media/render_texture.h"
#include "engine/media/video_player.h"
#include "engine/ui/raw_image.h"
#include "game/build_settings.h"
#include "game/flow/gamemanager.h"
#include "game/flow/intro_vid_ctrl.h"
#include "game/flow/loading_circle.h"
#include "game/playback/partctrl.h"
#include "game/scenes/download_builder.h"
#include "game/scenes/intro_follows_music.h"
#include "game/scenes/level_map_builder.h"
#include "game/scenes/outreach_builder.h"
#include "game/scenes/playing_screens.h"
#include "game/scenes/settings_builder.h"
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
  // Player and display go on the same object, so playback code can reach both from a single slot
  // reference.
  auto& slot = ui::element(engine, std::move(name), parent, ui::stretch());
  auto& player = slot.add_component<engine::VideoPlayer>();
  player.target_texture = texture;
  auto& display = slot.add_component<engine::RawImage>();
  display.set_texture(texture);
  // The image covers the whole screen, so it must not catch taps meant for what lies beneath it.
  display.set_raycast_target(false);
  // The texture is shared, so a display switched on too early would show whatever another player
  // last drew. The part controller enables it once the slot's own player has passed frame 0.
  display.set_enabled(false);
  return player;
}

// A click action that calls the game manager while it exists.
std::function<void()> on_gm(const engine::Ref<gamemanager>& gm, void (gamemanager::*operation)()) {
  // The action keeps its own copy of the reference, because the callers below pass a
  // `gamemanager&`, which becomes a temporary `Ref` that is gone after the call.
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
  gm.ShouldSendEvents = build_settings::kShouldSendEvents;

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
  gm.videocanvasscaler = engine::Ref(videocanvas.get_component<engine::CanvasScaler>());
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
  intro.add_component<IntroFollowsMusic>();
  // Above the bottom edge, where a clip's own progress line and captions are not.
  auto& skip =
      ui::quiet_button(engine, "introcontrol", intro, ui::at({1, 0}, {-190, 300}, {280, 110}),
                       "SKIP", on_gm(gm, &gamemanager::loopreached), engine::Icon::Next);
  skip.game_object().set_active(false);
  gm.intro = intro;

  auto& tailend = video_slot(engine, "tailendvideo", videocanvas, texture).game_object();
  tailend.set_active(false);
  gm.tailendvideo = tailend;

  // --- Main canvas: the playing screen and its popups ------------------------------------
  auto& maincanvas = ui::canvas(engine, "maincanvas", 1);
  gm.maincanvas = maincanvas;
  gm.maincanvasscaler = engine::Ref(maincanvas.get_component<engine::CanvasScaler>());

  build_part_indicators(engine, maincanvas, part);
  part.home = ui::icon_button(engine, "home", maincanvas,
                              ui::at({0, 1}, {100, -100}, {ui::kIconButton, ui::kIconButton}),
                              engine::Icon::Home, on_gm(gm, &gamemanager::loadhomepage))
                  .game_object();
  part.home->set_active(false);
  build_settings_button(engine, maincanvas,
                        ui::at({1, 1}, {-100, -100}, {ui::kIconButton, ui::kIconButton}));
  build_choice_panels(engine, maincanvas, part);
  build_gameover(engine, maincanvas, gm, part);
  build_levelsucces(engine, maincanvas, gm, part);

  auto& finalpopup = ui::popup(engine, "finalpopup", maincanvas, "The end",
                               "You have played every level of Glimmerfen!");
  // The story is over and no clip plays behind it: a night sky of its own, not black.
  auto& final_panel = finalpopup.child(0);
  finalpopup.get_component<engine::Image>()->set_color(ui::palette::kNight);
  ui::night_sky(engine, finalpopup).set_sibling_index(0);
  // OK takes the popup down before going home: left up, its backdrop would take every tap
  // of the next level played from the map.
  ui::button(engine, "ok", final_panel, ui::at({0.5f, 0}, {0, 110}, {380, 120}), "OK",
             [gm_ref = engine::Ref<gamemanager>(gm), popup = engine::Ref<GameObject>(finalpopup)] {
               if (popup) popup->set_active(false);
               if (gm_ref) gm_ref->loadhomepage();
             })
      .set_back(true);
  gm.finalpopup = finalpopup;

  auto& loading = ui::element(engine, "lodingbar", maincanvas, ui::stretch());
  ui::image(loading, ui::palette::kDimmer, true);
  // Low on the screen: the clips' and pictures' titles and level numbers sit higher.
  auto& spinner = ui::element(engine, "spinner", loading, ui::at({0.5f, 0.22f}, {}, {140, 140}));
  ui::ring(spinner, ui::palette::kAmber, 16);
  spinner.add_component<LoadingCircle>().speed = -180;
  loading.set_active(false);
  gm.lodingbar = loading;
  // Drawn over the loading overlay, which stays up while a level waits for its pack; the
  // no-connection popup on top of all, so that its way home always takes the tap.
  gm.downlodingpopup =
      ui::popup(engine, "downlodingpopup", maincanvas, "Downloading", "The level is on its way.");
  build_nointernetpopup(engine, maincanvas, gm);

  build_downloads(engine, gm);
  gm.levelselector = build_level_map(engine, gm);
  build_push_registration(engine);
}

}  // namespace game
