/*
 * Creates the background downloader, then fits a progress bar into the game manager's downloading
 * popup. The downloader comes first and needs no popup, so it exists even when the bar has to be
 * left out.
 */
#include "game/scenes/download_builder.h"

#include "game/content/bundelautodownload.h"
#include "game/content/downloadprogressbar.h"
#include "game/scenes/ui_builder.h"

namespace game {

void build_downloads(engine::Engine& engine, gamemanager& gm) {
  engine.create_object("bundelautodownload").add_component<bundelautodownload>();

  // Guards the `child(0)` below, which takes the popup's first child as its panel.
  if (!gm.downlodingpopup || gm.downlodingpopup->child_count() == 0) {
    engine.logger().write("scene: the downloading popup has no panel; no progress bar");
    return;
  }
  auto& popup = *gm.downlodingpopup;
  auto& panel = popup.child(0);
  auto& frame = ui::element(engine, "progress", panel, ui::at({0.5f, 0.3f}, {}, {700, 44}));
  ui::image(frame, ui::palette::kTrack, false, 22);
  auto& bar = ui::image(ui::element(engine, "fillbar", frame, ui::stretch()), ui::palette::kAmber,
                        false, 22);
  bar.set_fill_method(engine::Image::FillMethod::Horizontal);
  bar.set_fill_amount(0);
  // The display component sits on the popup itself and reaches the bar through this reference.
  popup.add_component<downloadprogressbar>().fillbar = bar;
}

}  // namespace game
