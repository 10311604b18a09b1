#pragma once

// The download progress display, on the downloading popup: its fill bar shows the
// progress of the played level's own pack, and the display hides its own object once that
// pack is on the device.
//
// The background downloader fetches the packs in level order, so the played level's pack
// may wait for lower ones: until the downloader has reached the played level the bar
// stays empty (it would otherwise fill and empty once per lower pack) and the message
// says that the levels before come first. A retrieval of the level's pack that fails for a
// reason other than the connection (the pack missing from the catalog, a damaged
// download, no space on the device) is said in one short sentence; the downloader keeps
// trying, and after `kWayHomeAfter` seconds of failing the popup offers the way to the
// level map. A lost connection is the no-connection popup's to say.

#include <string_view>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/platform/packs.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace game {

class downloadprogressbar final : public engine::Component {
 public:
  static constexpr double kWayHomeAfter = 6.0;

  engine::Ref<engine::Image> fillbar;
  // Optional, set by the scene: the popup's sentence and its way to the map (hidden).
  engine::Ref<engine::Text> message;
  engine::Ref<engine::GameObject> home;
  std::string waiting_text = "The level is on its way.";

  // The sentence for a failed retrieval of the played level's pack; empty for no error
  // and for a lost connection.
  static std::string_view failure_text(engine::PackError error);

 protected:
  void on_enable() override;
  void update() override;

 private:
  engine::PackError failure_ = engine::PackError::None;
  double failing_since_ = -1;
};

}  // namespace game
