/*
 * Turns the getifaddrs list into plain records, classifies them without touching the system, and
 * caches the verdict for the refresh interval. The cache is changed inside a const method without
 * a lock, so one object serves one thread at a time.
 */
#include "backends/desktop/desktop_network.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

namespace engine::desktop {

namespace {

bool is_link_local(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    const std::uint32_t host = ntohl(v4->sin_addr.s_addr);
    return (host >> 16) == 0xa9fe;  // 169.254.0.0/16
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    const unsigned char* bytes = v6->sin6_addr.s6_addr;
    // The prefix is ten bits long, so the mask keeps two bits of the second byte: fe80 to febf
    // match, fec0 does not.
    return bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;  // fe80::/10
  }
  return false;
}

}  // namespace

Reachability reachability_of(std::span<const InterfaceAddress> addresses) {
  for (const auto& address : addresses) {
    // One address that passes every test is enough, so the order of the list does not matter.
    if (!address.up || !address.running || address.loopback || address.link_local) continue;
    if (address.family == InterfaceAddress::Family::Other) continue;
    return Reachability::LocalNetwork;
  }
  return Reachability::None;
}

std::vector<InterfaceAddress> system_interface_addresses() {
  std::vector<InterfaceAddress> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* item = list; item; item = item->ifa_next) {
    InterfaceAddress address;
    address.interface = item->ifa_name ? item->ifa_name : "";
    address.up = (item->ifa_flags & IFF_UP) != 0;
    address.running = (item->ifa_flags & IFF_RUNNING) != 0;
    address.loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
    // An interface can be listed with no address; its record keeps Family::Other, which the
    // classification passes over.
    if (item->ifa_addr) {
      if (item->ifa_addr->sa_family == AF_INET) address.family = InterfaceAddress::Family::Ipv4;
      if (item->ifa_addr->sa_family == AF_INET6) address.family = InterfaceAddress::Family::Ipv6;
      address.link_local = is_link_local(item->ifa_addr);
    }
    addresses.push_back(std::move(address));
  }
  ::freeifaddrs(list);
  return addresses;
}

DesktopNetwork::DesktopNetwork(std::chrono::milliseconds refresh) : refresh_(refresh) {}

Reachability DesktopNetwork::reachability() const {
  const auto now = std::chrono::steady_clock::now();
  // Without read_once_, an early first call could return the initial None while the steady clock
  // still reads less than the interval.
  if (!read_once_ || now - read_at_ >= refresh_) {
    last_ = reachability_of(system_interface_addresses());
    read_at_ = now;
    read_once_ = true;
  }
  return last_;
}

}  // namespace engine::desktop
