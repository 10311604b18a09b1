#pragma once

// The engine's own stand-ins for seams a backend leaves empty.
//
// As a platform layer falls back to a dummy driver that accepts every call and does
// nothing, the engine fills each empty member of `Platform` when it is constructed, so
// every seam is always there and no caller checks for one. A stand-in is the least
// capable platform that still lets the game run on:
//
//   preferences  kept in memory for the run (nothing persists)
//   network      reports no connection
//   device       a 0 × 0 screen; the sleep timeout and multi-touch switch are kept; no
//                vibration
//   application  no shipped media folder, always focused, links are not opened
//   bridge       has no classes; every call returns nothing
//   analytics, attribution, push   accept everything, send and receive nothing
//   packs        every retrieval ends at once with NotFound
//   tweener      no animation: a move ends at the next advance, at its target
//   video        every stream reports that nothing can be decoded and shows no frame
//
// The engine keeps the names of the seams it filled (Engine::null_seams), so a tool can
// say which parts of a platform are stand-ins.

#include <string>
#include <vector>

#include "engine/platform/platform.h"

namespace engine {

// Fills every empty seam of `platform`; returns the names of those it filled.
std::vector<std::string> fill_empty_seams(Platform& platform);

}  // namespace engine
