// Desktop reachability from the system's interfaces: some interface up, running, not a
// loopback, with an address beyond its own link, means a local network.

#include "backends/desktop/desktop_network.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
using namespace engine::desktop;
namespace {

using Family = InterfaceAddress::Family;

// The interface name is the same for every address, as the cases differ only in flags and family.
// `link_local` comes last with a default because a single case sets it.
InterfaceAddress address(bool up, bool running, bool loopback, Family family,
                         bool link_local = false) {
  return InterfaceAddress{"if", up, running, loopback, family, link_local};
}

TEST(DesktopNetworkTest, ALocalNetworkIsAnInterfaceUpWithAnAddressBeyondItsLink) {
  // Each refused case lacks one thing or has only addresses that do not count. The IPv4 case puts
  // a loopback beside an ordinary interface, so a loopback must not spoil the result, and the IPv6
  // case shows that one family is enough.
  const struct {
    const char* what;
    std::vector<InterfaceAddress> addresses;
    Reachability expected;
  } cases[] = {
      {"no interfaces", {}, Reachability::None},
      {"only the loopback", {address(true, true, true, Family::Ipv4)}, Reachability::None},
      {"an interface that is down",
       {address(false, false, false, Family::Ipv4)},
       Reachability::None},
      {"up but not running (no cable)",
       {address(true, false, false, Family::Ipv4)},
       Reachability::None},
      {"up with no IP address", {address(true, true, false, Family::Other)}, Reachability::None},
      {"only link-local addresses",
       {address(true, true, false, Family::Ipv4, true),
        address(true, true, false, Family::Ipv6, true)},
       Reachability::None},
      {"an IPv4 address",
       {address(true, true, true, Family::Ipv4), address(true, true, false, Family::Ipv4)},
       Reachability::LocalNetwork},
      {"an IPv6 address", {address(true, true, false, Family::Ipv6)}, Reachability::LocalNetwork},
  };
  for (const auto& c : cases) {
    // The case's description is printed on failure, since the line number is the same for all of
    // them.
    EXPECT_EQ(reachability_of(c.addresses), c.expected) << c.what;
  }
}

TEST(DesktopNetworkTest, ReadsTheSystemsInterfaces) {
  // Every machine has a loopback, which alone never counts as a network.
  const auto addresses = system_interface_addresses();
  EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(),
                          [](const InterfaceAddress& a) { return a.loopback; }));
  DesktopNetwork network;
  // The expected value is worked out from the addresses just read, not fixed, because a machine
  // running the test may or may not have a network.
  EXPECT_EQ(network.reachability(), reachability_of(addresses));
}

}  // namespace
}  // namespace engine
