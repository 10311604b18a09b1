/*
 * Builds the objects through which the game offers sharing, links to other games, a rating and
 * push messages. Each builder creates its objects, adds the component that does the work and hands
 * that component references to what it drives, so the behaviour itself lives in the components.
 * Click actions hold engine references and test them before use. The rate popup is the one part
 * with animation: its closing clip ends by calling back into its own component.
 */
#include "game/scenes/outreach_builder.h"

#include <algorithm>
#include <string>

#include "engine/ui/animator.h"
#include "engine/ui/rect_transform.h"
#include "game/build_settings.h"
#include "game/scenes/screen_parts.h"
#include "game/screens/native_share.h"
#include "game/screens/push_message.h"
#include "game/screens/rate_me.h"
#include "game/screens/self_ads.h"

namespace game {

using engine::GameObject;

GameObject& build_share_button(engine::Engine& engine, GameObject& parent,
                               const ui::Placement& placement) {
  auto& button = ui::icon_button(engine, "shareButton", parent, placement, engine::Icon::Share);
  // The button is built without a click action; Native_share receives a reference to it instead.
  button.game_object().add_component<Native_share>().shareButton = button;
  return button.game_object();
}

GameObject& build_self_promotion(engine::Engine& engine, GameObject& screen) {
  auto& ads = screen.add_component<selfAds>();
  const auto& links = build_settings::kSelfPromotionUrls;
  // One button a row, as many rows as links: the panel grows with them.
  constexpr float kRow = 140;
  auto& popup = ui::popup(engine, "parentAd", screen, "More games");
  auto& panel = popup.child(0);
  // Three links give 330 + 3 * 140 = 750 units. The rows then sit 230, 370 and 510 below the top,
  // so the last row's centre is 240 above the bottom edge, whatever the number of links.
  const float height = 330 + kRow * static_cast<float>(links.size());
  panel.get_component<engine::RectTransform>()->set_size_delta({820, height});
  for (std::size_t i = 0; i < links.size(); ++i) {
    ads.URLs.emplace_back(links[i]);
    float y = -230 - kRow * static_cast<float>(i);
    ui::button(engine, "promo" + std::to_string(i + 1), panel,
               ui::at({0.5f, 1}, {0, y}, {560, 116}), "GAME " + std::to_string(i + 1),
               [ads = engine::Ref<selfAds>(ads), i] {
                 if (ads) ads->gotURL(i);
               });
  }
  ui::icon_button(engine, "close", panel, ui::at({1, 1}, {-80, -80}, {110, 110}),
                  engine::Icon::Cross,
                  [popup = engine::Ref<GameObject>(popup)] {
                    if (popup) popup->set_active(false);
                  })
      .set_back(true);
  ads.parentAd = popup;
  return popup;
}

void build_rate_popup(engine::Engine& engine, GameObject& popup) {
  auto& rate = popup.add_component<RateMe>();
  // The popup must already have its panel as child 0; the buttons go on it and the animations
  // scale it, not the popup.
  auto& panel = popup.child(0);
  auto* body = panel.get_component<engine::RectTransform>();
  auto& animator = popup.add_component<engine::Animator>();
  auto scale = [body = engine::Ref<engine::RectTransform>(body)](float from, float to,
                                                                 double length) {
    return [body, from, to, length](double time) {
      // The clamp holds the last pose once the time is up. Halfway through the opening, at 0.15 s,
      // the scale is 0.9.
      float t = static_cast<float>(std::min(time / length, 1.0));
      float s = from + (to - from) * t;
      if (body) body->set_local_scale({s, s, 1});
    };
  };
  constexpr double kOpening = 0.3;
  constexpr double kClosing = 0.4;
  animator.add_state("open", {kOpening, false, {}, scale(0.8f, 1, kOpening)});
  engine::Ref<RateMe> self(rate);
  // The event sits at the clip's very end, so GetFalse is called when the panel has shrunk to 0.6,
  // not when LATER is tapped.
  animator.add_state("close", {kClosing,
                               false,
                               {{kClosing,
                                 [self] {
                                   if (self) self->GetFalse();
                                 }}},
                               scale(1, 0.6f, kClosing)});
  animator.add_any_state_transition("close", "Close", true);
  rate.Anim = animator;

  ui::button(
      engine, "Rate", panel, ui::at({0.5f, 0}, {-190, 110}, {340, 116}), "RATE",
      [self] {
        if (self) self->RateMebtn();
      },
      engine::Icon::Star);
  auto& later = ui::quiet_button(engine, "Close", panel, ui::at({0.5f, 0}, {190, 110}, {340, 116}),
                                 "LATER", [self] {
                                   if (self) self->Close();
                                 });
  later.set_back(true);
  // The popup's panel is the raised colour itself: the quiet button takes the deeper one.
  later.game_object().get_component<engine::Image>()->set_color(ui::palette::kPanel);
}

GameObject& build_push_registration(engine::Engine& engine) {
  auto& object = engine.create_object("PushMessage");
  object.add_component<PushMessage>();
  return object;
}

}  // namespace game
