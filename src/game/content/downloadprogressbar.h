#pragma once

// The download progress display, on the downloading popup: its fill bar follows the
// background downloader's request in flight, and the display hides its own object once
// the pack of the level being played is on the device. The bar follows whichever pack the
// downloader is fetching, which is the played level's only once the downloader has got
// there.

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/image.h"

namespace game {

class downloadprogressbar final : public engine::Component {
 public:
  engine::Ref<engine::Image> fillbar;

 protected:
  void update() override;
};

}  // namespace game
