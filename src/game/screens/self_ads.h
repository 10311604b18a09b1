#pragma once

// The self-promotion popup: a set of outside links, shown the first time a `selfAds`
// starts in a run of the app and hidden at every later start in that run.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"

namespace game {

class selfAds final : public engine::Component {
 public:
  // One link per link button, from the build's self-promotion links.
  std::vector<std::string> URLs;
  engine::Ref<engine::GameObject> parentAd;

  void checkToShowAd();
  // A link button: opens URLs[index]; an index past the list opens nothing.
  void gotURL(std::size_t index);

 protected:
  void start() override;
};

}  // namespace game
