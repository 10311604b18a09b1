#pragma once

// Headless network: the reachability a script or a test sets.
//
// Implements: Network. Does not implement: any connection (nothing here talks to a network).

#include "engine/platform/network.h"

namespace engine::headless {

class HeadlessNetwork final : public Network {
 public:
  explicit HeadlessNetwork(Reachability reachability = Reachability::LocalNetwork)
      : reachability_(reachability) {}

  Reachability reachability() const override { return reachability_; }
  void set_reachability(Reachability reachability) { reachability_ = reachability; }

 private:
  Reachability reachability_;
};

}  // namespace engine::headless
