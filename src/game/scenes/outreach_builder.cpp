#include "game/scenes/outreach_builder.h"

#include <string>

#include "game/build_settings.h"
#include "game/scenes/screen_parts.h"
#include "game/screens/native_share.h"
#include "game/screens/push_message.h"
#include "game/screens/self_ads.h"

namespace game {

using engine::GameObject;

GameObject& build_share_button(engine::Engine& engine, GameObject& parent,
                               const ui::Placement& placement) {
  auto& button = ui::button(engine, "shareButton", parent, placement, "SHARE");
  button.game_object().add_component<Native_share>().shareButton = button;
  return button.game_object();
}

GameObject& build_self_promotion(engine::Engine& engine, GameObject& screen) {
  auto& ads = screen.add_component<selfAds>();
  auto& popup = ui::popup(engine, "parentAd", screen, "More games from our studio");
  auto& panel = popup.child(0);
  const auto& links = build_settings::kSelfPromotionUrls;
  const float spacing = 760.0f / static_cast<float>(links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    ads.URLs.emplace_back(links[i]);
    float x = -380.0f + spacing * (static_cast<float>(i) + 0.5f);
    ui::button(engine, "promo" + std::to_string(i + 1), panel,
               ui::at({0.5f, 0.35f}, {x, 0}, {spacing - 30, 120}), "GAME " + std::to_string(i + 1),
               [ads = engine::Ref<selfAds>(ads), i] {
                 if (ads) ads->gotURL(i);
               });
  }
  ui::button(engine, "close", panel, ui::at({1, 1}, {-70, -70}, {100, 100}), "X",
             [popup = engine::Ref<GameObject>(popup)] {
               if (popup) popup->set_active(false);
             });
  ads.parentAd = popup;
  return popup;
}

GameObject& build_push_registration(engine::Engine& engine) {
  auto& object = engine.create_object("PushMessage");
  object.add_component<PushMessage>();
  return object;
}

}  // namespace game
