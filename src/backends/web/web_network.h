#pragma once

// The web build's network reachability: the page's (web/network.js), from navigator.onLine,
// its online and offline events, the connection's type where the browser tells it, and the
// page's own fetches (one that fails for want of a network reads as no connection until a
// fetch gets through or the browser says it is online again).

#include <memory>

#include "engine/platform/network.h"

namespace engine::web {

std::unique_ptr<Network> make_page_network();

}  // namespace engine::web
