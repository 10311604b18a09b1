#pragma once

// Desktop network reachability, from the system's network interfaces (getifaddrs).
//
// Implements: Network. LocalNetwork when some interface is up and running, is not a
// loopback, and has an IPv4 or IPv6 address that reaches beyond its own link (not
// 169.254.x.x, not fe80::); None otherwise. A desktop never reports Carrier.
// Does not implement: asking whether the internet itself answers (an interface with an
// address says a network is there; whether a server answers is the transfer's business).
//
// The interfaces are read at most once per refresh interval (default 1 s of wall-clock
// time), since the game may ask every frame.

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "engine/platform/network.h"

namespace engine::desktop {

// One address of one interface, as the classification needs it.
struct InterfaceAddress {
  std::string interface;
  bool up = false;
  bool running = false;
  bool loopback = false;
  enum class Family { Other, Ipv4, Ipv6 } family = Family::Other;
  bool link_local = false;
};

Reachability reachability_of(std::span<const InterfaceAddress> addresses);

class DesktopNetwork final : public Network {
 public:
  explicit DesktopNetwork(std::chrono::milliseconds refresh = std::chrono::seconds(1));

  Reachability reachability() const override;

 private:
  std::chrono::milliseconds refresh_;
  mutable std::chrono::steady_clock::time_point read_at_{};
  mutable bool read_once_ = false;
  mutable Reachability last_ = Reachability::None;
};

// The system's interface addresses now; empty when they cannot be read.
std::vector<InterfaceAddress> system_interface_addresses();

}  // namespace engine::desktop
