/*
 * Builds the boot screen in one pass: backdrop and texts, then a progress bar and a spinner, and
 * last a loader object created apart from the canvas. The bar image ties the parts together: the
 * reveal component and the loader both refer to it, so it has to exist before either.
 */
#include "game/scenes/boot_scene.h"

#include "game/flow/loadgame.h"
#include "game/flow/loading_circle.h"
#include "game/scenes/reveal_when_filling.h"
#include "game/scenes/ui_builder.h"

namespace game {

void build_boot_scene(engine::Engine& engine) {
  auto& canvas = ui::canvas(engine, "canvas", 0);
  ui::image(ui::element(engine, "background", canvas, ui::stretch()), ui::palette::kNight, true);
  ui::label(engine, ui::element(engine, "title", canvas, ui::at({0.5f, 0.6f}, {}, {900, 200})),
            "Glimmerfen", ui::type::kDisplay)
      .set_bold(true);
  // Shares the title's anchor, so the two lines keep their spacing at any canvas height.
  auto& tagline = ui::label(
      engine, ui::element(engine, "tagline", canvas, ui::at({0.5f, 0.6f}, {0, -130}, {900, 80})),
      "Every choice is a path", ui::type::kBody);
  tagline.set_color(ui::palette::kAmber);

  auto& bar_frame =
      ui::element(engine, "loadingFrame", canvas, ui::at({0.5f, 0.2f}, {}, {800, 40}));
  ui::image(bar_frame, ui::palette::kPanelRaised, false, 20);
  auto& bar = ui::image(ui::element(engine, "loadingBar", bar_frame, ui::stretch()),
                        ui::palette::kAmber, false, 20);
  // The fill amount sets the visible share of the width: 0 is empty, 0.5 covers 400 of the frame's
  // 800 units.
  bar.set_fill_method(engine::Image::FillMethod::Horizontal);
  bar.set_fill_amount(0);

  auto& spinner =
      ui::element(engine, "LoadingCircle", canvas, ui::at({0.5f, 0.3f}, {}, {120, 120}));
  ui::ring(spinner, ui::palette::kAmber, 14);
  spinner.add_component<LoadingCircle>().speed = -180;

  auto& reveal = canvas.add_component<RevealWhenFilling>();
  reveal.bar = bar;
  reveal.track = bar_frame;
  // Hides the bar too, as its child; the reveal component sits on the canvas, which this leaves
  // active.
  bar_frame.set_active(false);

  auto& loader = engine.create_object("loadgame");
  loader.add_component<loadgame>().loadingBar = bar;
}

}  // namespace game
