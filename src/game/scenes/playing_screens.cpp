/*
 * Builds the playing screen's indicators and choice cards, and the game-over, success and
 * no-connection popups. Each builder makes its objects under the given canvas, adds the components
 * that run them, and stores references in the part controller, the game manager or those
 * components, which later show and drive the screens. Taps travel back through listeners that hold
 * references and test them before calling a member function. Animations are functions of time that
 * pose scale, position or colour, and events at a clip's end carry control on to the next step.
 * Child order matters in several places, because other code finds pictures, marks and panels by
 * index.
 */
#include "game/scenes/playing_screens.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/flow/gamemanager.h"
#include "game/flow/no_internet.h"
#include "game/playback/choice_cliked.h"
#include "game/playback/partctrl.h"
#include "game/playback/swapbuttons.h"
#include "game/scenes/outreach_builder.h"
#include "game/scenes/reset_bool_on_enable.h"
#include "game/scenes/ui_builder.h"
#include "game/screens/countdown.h"
#include "game/screens/enablebtnsnime.h"
#include "game/screens/levelsucces.h"

namespace game {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Ref;

// Poses an object's scale: the screens' small open and close animations.
std::function<void(double)> scale_from_to(GameObject& object, double duration, float from,
                                          float to) {
  Ref<engine::RectTransform> rect(object.get_component<engine::RectTransform>());
  return [rect, duration, from, to](double time) {
    if (!rect) return;
    // A zero duration goes straight to the final pose instead of dividing by zero; the choice
    // button's "open" state relies on this. Past the end the pose stays at its final scale. Going
    // from 0.8 to 1 over 0.5 s, the scale at 0.25 s is 0.9.
    float t = duration > 0 ? static_cast<float>(std::min(1.0, time / duration)) : 1.0f;
    float s = from + (to - from) * t;
    rect->set_local_scale({s, s, 1});
  };
}

// A part indicator: a ring with a tick (child 0) and a cross (child 1), each a disc with
// its icon.
GameObject& part_indicator(engine::Engine& engine, std::string name, GameObject& parent, float x) {
  auto& indicator =
      ui::element(engine, std::move(name), parent, ui::at({0.5f, 1}, {x, -100}, {96, 96}));
  ui::disc(indicator, {0.06f, 0.08f, 0.12f, 0.55f}, false);
  auto& tick = ui::element(engine, "tick", indicator, ui::stretch());
  ui::disc(tick, ui::palette::kTeal, false);
  ui::icon(engine, "icon", tick, ui::at({0.5f, 0.5f}, {}, {60, 60}), engine::Icon::Tick,
           ui::palette::kCream);
  // Both marks start hidden, so a fresh indicator shows as an empty ring.
  tick.set_active(false);
  auto& cross = ui::element(engine, "cross", indicator, ui::stretch());
  ui::disc(cross, ui::palette::kCoral, false);
  ui::icon(engine, "icon", cross, ui::at({0.5f, 0.5f}, {}, {60, 60}), engine::Icon::Cross,
           ui::palette::kCream);
  cross.set_active(false);
  // The ring comes after the marks (they are children 0 and 1): a thin edge over them.
  auto& ring = ui::element(engine, "ring", indicator, ui::stretch());
  ui::disc(ring, {1, 1, 1, 0.6f}, false).set_outline_width(7);
  indicator.set_active(false);
  return indicator;
}

// A choice button: background, child 0 the picture that receives touches, child 1 the
// result mark shown after the choice; its closing animation runs on "btnclose".
GameObject& choice_button(engine::Engine& engine, std::string name, GameObject& panel, float x,
                          partctrl& part, void (partctrl::*on_tap)()) {
  auto& button =
      ui::element(engine, std::move(name), panel, ui::at({0.5f, 0.5f}, {x, 0}, {320, 320}));
  ui::image(button, {0.97f, 0.94f, 0.86f, 0.95f}, false, ui::kCardRadius + 8);
  // Only the picture receives touches; the background is built with its raycast off. It must be
  // created before the mark to stay child 0. At 290 units inside 320 it leaves a border of 15 on
  // each side.
  ui::image(ui::element(engine, "picture", button, ui::at({0.5f, 0.5f}, {}, {290, 290})),
            Color::white(), true, ui::kCardRadius);
  // The mark says what the choice was: a tick on the right card, a cross on a wrong one.
  const bool right = button.name() == "right";
  auto& mark = ui::element(engine, "mark", button, ui::at({1, 1}, {-34, -34}, {104, 104}));
  ui::disc(mark, right ? ui::palette::kTeal : ui::palette::kCoral, false);
  auto& edge = ui::element(engine, "edge", mark, ui::stretch());
  ui::disc(edge, ui::palette::kCream, false).set_outline_width(6);
  ui::icon(engine, "icon", mark, ui::at({0.5f, 0.5f}, {}, {64, 64}),
           right ? engine::Icon::Tick : engine::Icon::Cross, ui::palette::kCream);
  mark.set_active(false);

  // The close pose holds until the panel is shown again, which restarts the animator.
  button.add_component<ResetBoolOnEnable>().parameter = "btnclose";
  auto& animator = button.add_component<engine::Animator>();
  // A zero-length clip that sets full scale: it undoes the zero scale in which "close" leaves the
  // button, so the card is visible when the panel is shown again.
  animator.add_state("open", {0, false, {}, scale_from_to(button, 0, 1, 1)});
  animator.add_state("close", {0.4, false, {}, scale_from_to(button, 0.4, 1, 0)});
  animator.add_transition("open", "close", "btnclose", true);

  auto& guard = button.add_component<ChoiceCliked>();
  Ref<ChoiceCliked> guard_ref(guard);
  Ref<partctrl> part_ref(part);
  // The guard hears of the tap before the part controller acts on it; keep this order. Each
  // reference is tested on its own, so the loss of one does not stop the other call.
  button.add_component<engine::Button>().add_listener([guard_ref, part_ref, on_tap] {
    if (guard_ref) guard_ref->OnceChoiceCliked();
    if (part_ref) (part_ref.get()->*on_tap)();
  });
  return button;
}

// One card of a panel: its object name, which also selects the tick or the cross, and the part
// controller's function that a tap runs.
struct Choice {
  const char* name;
  void (partctrl::*on_tap)();
};

GameObject& choice_panel(engine::Engine& engine, std::string name, GameObject& parent,
                         std::initializer_list<Choice> choices, partctrl& part,
                         std::vector<Ref<GameObject>>& list) {
  // The list must be empty on entry and there must be at least two choices, because the shuffle
  // below takes its buttons from the front of the list. Buttons left from another panel would be
  // shuffled in place of this one's.
  auto& panel =
      ui::element(engine, std::move(name), parent, ui::at({0.5f, 0}, {0, 330}, {1080, 400}));
  float spacing = 350;
  // Centres the row: two cards stand at -175 and 175, three at -350, 0 and 350. Cards are 320
  // wide, so 30 units stay free between them, and three cards span 1020 of the panel's 1080.
  float x = -spacing * (static_cast<float>(choices.size()) - 1) / 2;
  for (const auto& choice : choices) {
    list.emplace_back(choice_button(engine, choice.name, panel, x, part, choice.on_tap));
    x += spacing;
  }
  auto& shuffle = panel.add_component<swapbuttons>();
  shuffle.is3optn = choices.size() == 3;
  shuffle.btn1 = list[0];
  shuffle.btn2 = list[1];
  // With three choices the first two buttons are set in both groups of fields; with two, the btns
  // fields stay unset and is3optn is false.
  if (shuffle.is3optn) {
    shuffle.btns1 = list[0];
    shuffle.btns2 = list[1];
    shuffle.btns3 = list[2];
  }
  panel.set_active(false);
  return panel;
}

engine::Text& text_object(engine::Engine& engine, std::string name, GameObject& parent,
                          const ui::Placement& placement, std::string text, int size) {
  auto& object = ui::element(engine, std::move(name), parent, placement);
  auto& label = object.add_component<engine::Text>();
  label.set_text(std::move(text));
  label.set_font_size(size);
  return label;
}

// Turns a member function into a click action. It holds a reference rather than the component
// itself, so a click after the component is gone does nothing.
template <typename T>
std::function<void()> call(T& component, void (T::*operation)()) {
  Ref<T> ref(component);
  return [ref, operation] {
    if (ref) (ref.get()->*operation)();
  };
}

}  // namespace

void build_part_indicators(engine::Engine& engine, GameObject& canvas, partctrl& part) {
  part.succes1 = part_indicator(engine, "succes1", canvas, -140);
  part.succes2 = part_indicator(engine, "succes2", canvas, 0);
  part.succes3 = part_indicator(engine, "succes3", canvas, 140);
}

// Each panel fills a list of its own, btnarray for two cards and btnarray2 for three, in the order
// written here. The two wrong cards of "s2" run different functions, so each can lead to its own
// reaction.
void build_choice_panels(engine::Engine& engine, GameObject& canvas, partctrl& part) {
  part.s1 = choice_panel(engine, "s1", canvas,
                         {{"right", &partctrl::rightclick}, {"wrong", &partctrl::wrongclick}}, part,
                         part.btnarray);
  part.s2 = choice_panel(engine, "s2", canvas,
                         {{"right", &partctrl::rightclick},
                          {"wrong", &partctrl::wrongclick},
                          {"wrong1", &partctrl::wroung2click}},
                         part, part.btnarray2);
}

// The game-over screen is the continue popup: its count starts each time it is shown.
void build_gameover(engine::Engine& engine, GameObject& canvas, gamemanager& gm, partctrl& part) {
  auto& screen = ui::popup(engine, "gameover", canvas, "Game over");
  auto& panel = screen.child(0);
  // The count sits on the screen object itself, while the number it writes is on a child; both the
  // object and its text are handed over.
  auto& count = screen.add_component<countdown>();
  count.gm = gm;
  auto& number = ui::element(engine, "countobj", panel, ui::at({0.5f, 0.5f}, {0, 10}, {220, 180}));
  count.countobj = number;
  count.counttext =
      text_object(engine, "counttext", number, ui::stretch(), "3", ui::type::kDisplay);
  count.counttext->set_bold(true);
  ui::button(engine, "continue", panel, ui::at({0.5f, 0}, {-200, 110}, {370, 120}), "CONTINUE",
             call(count, &countdown::coinbtnclicked), engine::Icon::Retry);
  ui::quiet_button(engine, "nothanks", panel, ui::at({0.5f, 0}, {200, 110}, {370, 120}),
                   "NO THANKS", call(count, &countdown::nothanks));
  part.gameover = screen;
}

namespace {

// The level's three stars and a burst of sparks, played once each time the success screen
// shows: the stars pop in one after the other while the sparks fly out and fade.
void build_celebration(engine::Engine& engine, GameObject& panel) {
  // The stars and sparks share one parent that also carries the animator, so the sparks fly out
  // from the centre of the star row.
  auto& stars = ui::element(engine, "stars", panel, ui::at({0.5f, 1}, {0, -270}, {600, 170}));
  std::vector<Ref<engine::RectTransform>> star_rects;
  for (int i = 0; i < 3; ++i) {
    const float x = -190.0f + 190.0f * static_cast<float>(i);
    // The middle star is larger, 170 against 140, and sits 14 units higher than its neighbours.
    const float size = i == 1 ? 170.0f : 140.0f;
    auto& star = ui::icon(engine, "star" + std::to_string(i + 1), stars,
                          ui::at({0.5f, 0.5f}, {x, i == 1 ? 14.0f : 0.0f}, {size, size}),
                          engine::Icon::Star, ui::palette::kAmber);
    star_rects.emplace_back(star.game_object().get_component<engine::RectTransform>());
  }
  // What the burst needs for each spark: the transform it moves, the image it fades and the end
  // point relative to the centre.
  struct Spark {
    Ref<engine::RectTransform> rect;
    Ref<engine::Image> image;
    engine::Vec2 to;
  };
  std::vector<Spark> sparks;
  constexpr int kSparks = 14;
  const engine::Color colours[] = {ui::palette::kAmber, ui::palette::kTeal, ui::palette::kCoral,
                                   ui::palette::kCream};
  for (int i = 0; i < kSparks; ++i) {
    // The sparks are spread evenly over a full circle, turned by 0.2 rad. Even ones fly 420 units
    // and odd ones 320, with the height cut to 0.6, which makes the burst wider than tall. Spark 0
    // ends near (412, 50).
    const float angle = 6.2831853f * static_cast<float>(i) / kSparks + 0.2f;
    const float reach = i % 2 == 0 ? 420.0f : 320.0f;
    auto& spark = ui::element(engine, "spark", stars, ui::at({0.5f, 0.5f}, {}, {26, 26}));
    auto& img = ui::disc(spark, colours[i % 4], false);
    sparks.push_back({Ref<engine::RectTransform>(spark.get_component<engine::RectTransform>()),
                      Ref<engine::Image>(img),
                      {reach * std::cos(angle), reach * 0.6f * std::sin(angle)}});
  }
  engine::AnimationClip burst;
  // Long enough for the slowest part: the sparks finish at 0.3 + 0.9 = 1.2 s, the last star
  // already at 0.85 s. Later starts or longer flights need a longer clip.
  burst.duration = 1.2;
  // The lists are copied into the function because it outlives this builder. They hold references,
  // which are tested at each sample.
  burst.sample = [star_rects, sparks](double time) {
    const float t = static_cast<float>(time);
    for (std::size_t i = 0; i < star_rects.size(); ++i) {
      if (!star_rects[i]) continue;
      // Each star grows past its size and settles, 0.15 s after the one before.
      const float local =
          std::clamp((t - 0.25f - 0.15f * static_cast<float>(i)) / 0.3f, 0.0f, 1.0f);
      // The scale rises from 0 to 1.2 over the first 70% of a star's 0.3 s, then falls back to 1.
      // Before its start a star has scale 0 and cannot be seen. The third star starts at 0.55 s,
      // peaks at 0.76 s and settles at 0.85 s.
      const float s = local < 0.7f ? local / 0.7f * 1.2f : 1.2f - (local - 0.7f) / 0.3f * 0.2f;
      star_rects[i]->set_local_scale({s, s, 1});
    }
    const float fly = std::clamp((t - 0.3f) / 0.9f, 0.0f, 1.0f);
    // Fast at first, then slowing: half the flight time covers 0.75 of the distance.
    const float eased = 1 - (1 - fly) * (1 - fly);
    for (const Spark& spark : sparks) {
      if (!spark.rect || !spark.image) continue;
      spark.rect->set_anchored_position(spark.to * eased);
      engine::Color c = spark.image->color();
      // Until the flight starts the sparks are fully transparent, so they do not show piled up in
      // the centre. They then fade evenly, to half at 0.75 s and to nothing at 1.2 s. Only the
      // alpha changes, so each keeps its own colour.
      c.a = fly <= 0 ? 0 : 1 - fly;
      spark.image->set_color(c);
    }
  };
  stars.add_component<engine::Animator>().add_state("burst", std::move(burst));
}

}  // namespace

// The success screen. Its entrance animation (0.5 s) ends by starting the count and
// asking for a rating after level 10.
void build_levelsucces(engine::Engine& engine, GameObject& canvas, gamemanager& gm,
                       partctrl& part) {
  auto& screen = ui::popup(engine, "levelsucces", canvas, "Level complete");
  auto& panel = screen.child(0);
  panel.get_component<engine::RectTransform>()->set_size_delta({900, 1240});

  // Created ahead of the buttons, since their click actions call into it.
  auto& success = screen.add_component<Levelsucces>();
  success.gm = gm;
  gm.Ls = success;
  auto& level_caption =
      ui::text(engine, "levelcaption", panel, ui::at({0.5f, 1}, {0, -410}, {600, 60}), "LEVEL",
               ui::type::kSmall);
  level_caption.set_color(ui::palette::kCream);
  // Left empty here; the game manager holds the reference through which the number can be filled
  // in.
  gm.lvlno = text_object(engine, "lvlno", panel, ui::at({0.5f, 1}, {0, -510}, {400, 150}), "",
                         ui::type::kDisplay);
  gm.lvlno->set_bold(true);
  build_celebration(engine, panel);

  success.Next = ui::button(engine, "Next", panel, ui::at({0.5f, 0}, {0, 400}, {520, 140}), "NEXT",
                            call(success, &Levelsucces::nextbtnclick), engine::Icon::Next);
  success.Retry =
      ui::quiet_button(engine, "Retry", panel, ui::at({0.5f, 0}, {-140, 230}, {260, 120}), "",
                       call(success, &Levelsucces::retrybtnclick), engine::Icon::Retry);
  ui::quiet_button(engine, "Home", panel, ui::at({0.5f, 0}, {140, 230}, {260, 120}), "",
                   call(success, &Levelsucces::homebtnclick), engine::Icon::Home)
      .set_back(true);

  // The autoplay switch, labelled, with the count beside it.
  ui::text(engine, "autoplaylabel", panel, ui::at({0.5f, 0}, {-250, 90}, {260, 100}), "Autoplay",
           ui::type::kSmall)
      .set_alignment(engine::Text::Alignment::Right);
  auto& autoplay =
      ui::quiet_button(engine, "AutoplayParent", panel, ui::at({0.5f, 0}, {40, 90}, {200, 100}), "",
                       call(success, &Levelsucces::autoplayClick))
          .game_object();
  gm.AutoplayParent = autoplay;
  // The two knob positions of the switch: teal at the right end for on, grey at the left for off.
  // Centred 50 units from the ends and 84 wide, each stays 8 units inside. Both are handed to
  // Levelsucces.
  auto& on = ui::element(engine, "Pos1Obj", autoplay, ui::at({1, 0.5f}, {-50, 0}, {84, 84}));
  ui::disc(on, ui::palette::kTeal, false);
  auto& off = ui::element(engine, "Pos2Obj", autoplay, ui::at({0, 0.5f}, {50, 0}, {84, 84}));
  ui::disc(off, {0.55f, 0.58f, 0.66f, 1}, false);
  success.Pos1Obj = on;
  success.Pos2Obj = off;
  auto& count = ui::element(engine, "Count", panel, ui::at({0.5f, 0}, {240, 90}, {140, 110}));
  auto& count_text = count.add_component<engine::Text>();
  count_text.set_font_size(ui::type::kTitle);
  count_text.set_bold(true);
  count_text.set_color(ui::palette::kAmber);
  gm.Count = count;

  // The rate popup holds Next and Retry but not Home or the autoplay switch: no backdrop of
  // its own (the screen's backdrop covers the game), and its panel above the switch, raised
  // and bordered so that it reads as a card on the screen, not a part of it.
  auto& rate = ui::popup(engine, "RateUspop", screen, "Rate Glimmerfen",
                         "Enjoying the story? A rating helps a lot.");
  if (auto* backdrop = rate.get_component<engine::Image>()) {
    backdrop->set_raycast_target(false);
    backdrop->set_color({0, 0, 0, 0});
  }
  auto& rate_panel = rate.child(0);
  rate_panel.get_component<engine::RectTransform>()->set_anchored_position({0, 330});
  rate_panel.get_component<engine::RectTransform>()->set_size_delta({820, 560});
  rate_panel.get_component<engine::Image>()->set_color(ui::palette::kPanelRaised);
  // The popup's panel must exist by now, as the rate buttons and animations are put on its child
  // 0.
  build_rate_popup(engine, rate);
  success.RateUspop = rate;

  auto& presentation = screen.add_component<enablebtnsnime>();
  presentation.gm = gm;
  presentation.Rateus = rate;
  gm.animctrl = presentation;
  auto& entrance = screen.add_component<engine::Animator>();
  Ref<enablebtnsnime> hooks(presentation);
  // The events fire at the clip's end, autoplayCall before RateUs. The reference is tested again
  // for the second call, so it is skipped if the component went away during the first.
  entrance.add_state("enter", {0.5,
                               false,
                               {{0.5,
                                 [hooks] {
                                   if (hooks) hooks->autoplayCall();
                                   if (hooks) hooks->RateUs();
                                 }}},
                               scale_from_to(panel, 0.5, 0.8f, 1)});
  // The entrance does not run while its animator is off, and neither do the count and the rating
  // request at its end. enablebtnsnime gets the animator through its popup field.
  entrance.set_enabled(false);
  presentation.popup = entrance;
  part.levelsucces = screen;
}

// Both forms of the no-connection popup: a title and a sentence wrapped at the body size,
// and the form's one button.
void build_nointernetpopup(engine::Engine& engine, GameObject& canvas, gamemanager& gm) {
  auto& popup = ui::popup(engine, "nointernetpopup", canvas, "No connection");
  auto& panel = popup.child(0);
  auto& watch = popup.add_component<noInternet>();
  auto message = [&](const char* name, const char* content) -> GameObject& {
    // The anchors span the panel's width and the size of -140 is relative to it, so the text keeps
    // 70 units free on each side. Both messages take the same place, so only one of them may be
    // visible at a time.
    return ui::text(engine, name, panel, {{0, 0.5f}, {1, 0.5f}, {0, 40}, {-140, 240}, {0.5f, 0.5f}},
                    content, ui::type::kBody)
        .game_object();
  };
  watch.nointernet = message("nointernet", "No internet connection.");
  watch.lostConnection =
      message("lostConnection", "The connection was lost while the level was downloading.");
  // Back closes the popup where it can be closed, and goes home where it cannot.
  auto& home = ui::button(engine, "home", panel, ui::at({0.5f, 0}, {0, 110}, {380, 120}), "HOME",
                          call(gm, &gamemanager::loadhomepage), engine::Icon::Home);
  // HOME and CLOSE share one spot and both answer to Back, so only one may be active at a time;
  // noInternet holds both for that choice.
  home.set_back(true);
  watch.home = home.game_object();
  Ref<gamemanager> gm_ref(gm);
  auto& close = ui::button(engine, "close", panel, ui::at({0.5f, 0}, {0, 110}, {380, 120}), "CLOSE",
                           [gm_ref] {
                             // Closing goes through the game manager's own function instead of
                             // switching the popup off here, unlike the plain popups elsewhere.
                             if (gm_ref) gm_ref->shownointerntpopup(false);
                           });
  close.set_back(true);
  watch.close = close.game_object();
  gm.nointernetpopup = popup;
}

}  // namespace game
