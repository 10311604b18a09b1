/*
 * Translates the page's connection number into the engine's Reachability, asking the page afresh
 * on each call and caching nothing.
 */
#include "backends/web/web_network.h"

extern "C" {
// 0 no connection, 1 a mobile carrier's, 2 another network (web/network.js).
int gf_network_state();
}

namespace engine::web {

namespace {

class PageNetwork final : public Network {
 public:
  Reachability reachability() const override {
    switch (gf_network_state()) {
      case 0:
        return Reachability::None;
      case 1:
        return Reachability::Carrier;
      // Any number other than 0 or 1 counts as a local network, so an unexpected value reads as
      // connected.
      default:
        return Reachability::LocalNetwork;
    }
  }
};

}  // namespace

std::unique_ptr<Network> make_page_network() {
  return std::make_unique<PageNetwork>();
}

}  // namespace engine::web
