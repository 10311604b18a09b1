#include "game/scenes/boot_scene.h"

#include "game/flow/loadgame.h"
#include "game/flow/loading_circle.h"
#include "game/scenes/ui_builder.h"

namespace game {

void build_boot_scene(engine::Engine& engine) {
  auto& canvas = ui::canvas(engine, "canvas", 0);
  ui::image(ui::element(engine, "background", canvas, ui::stretch()), {0.06f, 0.09f, 0.12f, 1},
            true);
  ui::label(engine, ui::element(engine, "title", canvas, ui::at({0.5f, 0.6f}, {}, {900, 200})),
            "Glimmerfen", 96);

  auto& bar_frame =
      ui::element(engine, "loadingFrame", canvas, ui::at({0.5f, 0.2f}, {}, {800, 40}));
  ui::image(bar_frame, {0.2f, 0.2f, 0.25f, 1}, false);
  auto& bar = ui::image(ui::element(engine, "loadingBar", bar_frame, ui::stretch()),
                        {0.95f, 0.8f, 0.3f, 1}, false);
  bar.set_fill_method(engine::Image::FillMethod::Horizontal);
  bar.set_fill_amount(0);

  auto& spinner =
      ui::element(engine, "LoadingCircle", canvas, ui::at({0.5f, 0.3f}, {}, {120, 120}));
  ui::image(spinner, {1, 1, 1, 0.8f}, false);
  spinner.add_component<LoadingCircle>().speed = -180;

  auto& loader = engine.create_object("loadgame");
  loader.add_component<loadgame>().loadingBar = bar;
}

}  // namespace game
