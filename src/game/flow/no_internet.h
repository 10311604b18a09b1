#pragma once

// The no-connection popup. Its plain form (message and close button) is what every showing
// starts with; the lost-connection form (another message and the way home) is for a level
// whose pack cannot be fetched. While it covers a running part, the part's sound is down.

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"

namespace game {

class noInternet final : public engine::Component {
 public:
  engine::Ref<engine::GameObject> nointernet;
  engine::Ref<engine::GameObject> lostConnection;
  engine::Ref<engine::GameObject> home;
  engine::Ref<engine::GameObject> close;

  void lostconnection();

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  void set_form(bool lost);
};

}  // namespace game
