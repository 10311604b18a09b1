#include "game/scenes/playing_screens.h"

#include <algorithm>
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
    float t = duration > 0 ? static_cast<float>(std::min(1.0, time / duration)) : 1.0f;
    float s = from + (to - from) * t;
    rect->set_local_scale({s, s, 1});
  };
}

// A part indicator: a slot with a tick (child 0) and a cross (child 1).
GameObject& part_indicator(engine::Engine& engine, std::string name, GameObject& parent, float x) {
  auto& indicator =
      ui::element(engine, std::move(name), parent, ui::at({0.5f, 1}, {x, -110}, {110, 110}));
  ui::disc(indicator, {1, 1, 1, 0.55f}, false).set_outline_width(8);
  auto& tick = ui::element(engine, "tick", indicator, ui::stretch());
  ui::disc(tick, ui::palette::kTeal, false);
  tick.set_active(false);
  auto& cross = ui::element(engine, "cross", indicator, ui::stretch());
  ui::disc(cross, ui::palette::kCoral, false);
  cross.set_active(false);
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
  ui::image(ui::element(engine, "picture", button, ui::at({0.5f, 0.5f}, {}, {290, 290})),
            Color::white(), true, ui::kCardRadius);
  auto& mark = ui::element(engine, "mark", button, ui::at({1, 1}, {-30, -30}, {90, 90}));
  ui::disc(mark, ui::palette::kAmber, false);
  mark.set_active(false);

  // The close pose holds until the panel is shown again, which restarts the animator.
  button.add_component<ResetBoolOnEnable>().parameter = "btnclose";
  auto& animator = button.add_component<engine::Animator>();
  animator.add_state("open", {0, false, {}, scale_from_to(button, 0, 1, 1)});
  animator.add_state("close", {0.4, false, {}, scale_from_to(button, 0.4, 1, 0)});
  animator.add_transition("open", "close", "btnclose", true);

  auto& guard = button.add_component<ChoiceCliked>();
  Ref<ChoiceCliked> guard_ref(guard);
  Ref<partctrl> part_ref(part);
  button.add_component<engine::Button>().add_listener([guard_ref, part_ref, on_tap] {
    if (guard_ref) guard_ref->OnceChoiceCliked();
    if (part_ref) (part_ref.get()->*on_tap)();
  });
  return button;
}

struct Choice {
  const char* name;
  void (partctrl::*on_tap)();
};

GameObject& choice_panel(engine::Engine& engine, std::string name, GameObject& parent,
                         std::initializer_list<Choice> choices, partctrl& part,
                         std::vector<Ref<GameObject>>& list) {
  auto& panel =
      ui::element(engine, std::move(name), parent, ui::at({0.5f, 0}, {0, 330}, {1080, 400}));
  float spacing = 350;
  float x = -spacing * (static_cast<float>(choices.size()) - 1) / 2;
  for (const auto& choice : choices) {
    list.emplace_back(choice_button(engine, choice.name, panel, x, part, choice.on_tap));
    x += spacing;
  }
  auto& shuffle = panel.add_component<swapbuttons>();
  shuffle.is3optn = choices.size() == 3;
  shuffle.btn1 = list[0];
  shuffle.btn2 = list[1];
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
  auto& count = screen.add_component<countdown>();
  count.gm = gm;
  auto& number = ui::element(engine, "countobj", panel, ui::at({0.5f, 0.45f}, {}, {200, 160}));
  count.countobj = number;
  count.counttext = text_object(engine, "counttext", number, ui::stretch(), "3", 96);
  ui::button(engine, "continue", panel, ui::at({0.5f, 0.2f}, {-200, 0}, {360, 120}), "CONTINUE",
             call(count, &countdown::coinbtnclicked));
  ui::button(engine, "nothanks", panel, ui::at({0.5f, 0.2f}, {200, 0}, {360, 120}), "NO THANKS",
             call(count, &countdown::nothanks));
  part.gameover = screen;
}

// The success screen. Its entrance animation (0.5 s) ends by starting the count and
// asking for a rating after level 10.
void build_levelsucces(engine::Engine& engine, GameObject& canvas, gamemanager& gm,
                       partctrl& part) {
  auto& screen = ui::popup(engine, "levelsucces", canvas, "Level complete");
  auto& panel = screen.child(0);
  panel.get_component<engine::RectTransform>()->set_size_delta({900, 1100});

  auto& success = screen.add_component<Levelsucces>();
  success.gm = gm;
  gm.Ls = success;
  gm.lvlno = text_object(engine, "lvlno", panel, ui::at({0.5f, 0.82f}, {}, {400, 140}), "", 96);
  success.Next = ui::button(engine, "Next", panel, ui::at({0.5f, 0.34f}, {}, {420, 130}), "NEXT",
                            call(success, &Levelsucces::nextbtnclick));
  success.Retry = ui::button(engine, "Retry", panel, ui::at({0.5f, 0.2f}, {-230, 0}, {360, 120}),
                             "RETRY", call(success, &Levelsucces::retrybtnclick));
  ui::button(engine, "Home", panel, ui::at({0.5f, 0.2f}, {230, 0}, {360, 120}), "HOME",
             call(success, &Levelsucces::homebtnclick))
      .set_back(true);

  auto& autoplay =
      ui::button(engine, "AutoplayParent", panel, ui::at({0.5f, 0.5f}, {-120, 0}, {300, 110}), "",
                 call(success, &Levelsucces::autoplayClick))
          .game_object();
  gm.AutoplayParent = autoplay;
  auto& on = ui::element(engine, "Pos1Obj", autoplay, ui::at({1, 0.5f}, {-55, 0}, {100, 100}));
  ui::disc(on, ui::palette::kTeal, false);
  auto& off = ui::element(engine, "Pos2Obj", autoplay, ui::at({0, 0.5f}, {55, 0}, {100, 100}));
  ui::disc(off, ui::palette::kPanelRaised, false);
  success.Pos1Obj = on;
  success.Pos2Obj = off;
  auto& count = ui::element(engine, "Count", panel, ui::at({0.5f, 0.5f}, {150, 0}, {140, 140}));
  count.add_component<engine::Text>().set_font_size(80);
  gm.Count = count;

  // The rate popup holds Next and Retry but not Home or the autoplay switch: no backdrop of
  // its own (the screen's backdrop covers the game), and its panel above the switch.
  auto& rate = ui::popup(engine, "RateUspop", screen, "Enjoying Glimmerfen? Rate it!");
  if (auto* backdrop = rate.get_component<engine::Image>()) {
    backdrop->set_raycast_target(false);
    backdrop->set_color({0, 0, 0, 0});
  }
  rate.child(0).get_component<engine::RectTransform>()->set_anchored_position({0, 390});
  build_rate_popup(engine, rate);
  success.RateUspop = rate;

  auto& presentation = screen.add_component<enablebtnsnime>();
  presentation.gm = gm;
  presentation.Rateus = rate;
  gm.animctrl = presentation;
  auto& entrance = screen.add_component<engine::Animator>();
  Ref<enablebtnsnime> hooks(presentation);
  entrance.add_state("enter", {0.5,
                               false,
                               {{0.5,
                                 [hooks] {
                                   if (hooks) hooks->autoplayCall();
                                   if (hooks) hooks->RateUs();
                                 }}},
                               scale_from_to(panel, 0.5, 0.8f, 1)});
  entrance.set_enabled(false);
  presentation.popup = entrance;
  part.levelsucces = screen;
}

void build_nointernetpopup(engine::Engine& engine, GameObject& canvas, gamemanager& gm) {
  auto& popup = ui::popup(engine, "nointernetpopup", canvas, "");
  auto& panel = popup.child(0);
  auto& watch = popup.add_component<noInternet>();
  auto message = [&](const char* name, const char* text) -> GameObject& {
    auto& object = ui::element(engine, name, panel, ui::at({0.5f, 0.62f}, {}, {760, 260}));
    object.add_component<engine::Text>().set_text(text);
    return object;
  };
  watch.nointernet = message("nointernet", "No internet connection.");
  watch.lostConnection =
      message("lostConnection", "The connection was lost while the level was downloading.");
  // Back closes the popup where it can be closed, and goes home where it cannot.
  auto& home = ui::button(engine, "home", panel, ui::at({0.5f, 0.2f}, {}, {360, 120}), "HOME",
                          call(gm, &gamemanager::loadhomepage));
  home.set_back(true);
  watch.home = home.game_object();
  Ref<gamemanager> gm_ref(gm);
  auto& close =
      ui::button(engine, "close", panel, ui::at({0.5f, 0.2f}, {}, {360, 120}), "CLOSE", [gm_ref] {
        if (gm_ref) gm_ref->shownointerntpopup(false);
      });
  close.set_back(true);
  watch.close = close.game_object();
  gm.nointernetpopup = popup;
}

}  // namespace game
