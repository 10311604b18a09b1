#include "game/scenes/download_builder.h"

#include "game/content/bundelautodownload.h"
#include "game/content/downloadprogressbar.h"
#include "game/flow/gamemanager.h"
#include "game/scenes/ui_builder.h"

namespace game {

void build_downloads(engine::Engine& engine, gamemanager& gm) {
  engine.create_object("bundelautodownload").add_component<bundelautodownload>();

  if (!gm.downlodingpopup || gm.downlodingpopup->child_count() == 0) {
    engine.logger().write("scene: the downloading popup has no panel; no progress bar");
    return;
  }
  auto& popup = *gm.downlodingpopup;
  auto& panel = popup.child(0);
  // Room for a two-line sentence over the bar and the way home under it.
  panel.get_component<engine::RectTransform>()->set_size_delta({880, 720});
  auto& frame = ui::element(engine, "progress", panel, ui::at({0.5f, 0}, {0, 250}, {700, 44}));
  ui::image(frame, ui::palette::kTrack, false, 22);
  auto& bar = ui::image(ui::element(engine, "fillbar", frame, ui::stretch()), ui::palette::kAmber,
                        false, 22);
  bar.set_fill_method(engine::Image::FillMethod::Horizontal);
  bar.set_fill_amount(0);
  auto& display = popup.add_component<downloadprogressbar>();
  display.fillbar = bar;
  for (std::size_t i = 0; i < panel.child_count(); ++i) {
    if (panel.child(i).name() == "message")
      display.message = engine::Ref(panel.child(i).get_component<engine::Text>());
  }
  // The way to the map once the level's pack has failed for a while: the popup goes down
  // with it, so that it is not left up over the next level started from the map.
  auto& home = ui::button(
      engine, "home", panel, ui::at({0.5f, 0}, {0, 110}, {380, 120}), "MAP",
      [gm_ref = engine::Ref<gamemanager>(gm), popup_ref = engine::Ref<engine::GameObject>(popup)] {
        if (popup_ref) popup_ref->set_active(false);
        if (gm_ref) gm_ref->loadhomepage();
      },
      engine::Icon::Home);
  home.game_object().set_active(false);
  display.home = home.game_object();
}

}  // namespace game
