#pragma once

// The headless backend in one call: every platform seam, deterministic and scriptable.
//
// Implements: a Platform with every member filled: MemoryPreferences, HeadlessNetwork,
// HeadlessDevice, HeadlessApplication, HeadlessBridge, RecordingAnalytics,
// RecordingAttribution, HeadlessPush, the synthetic pack delivery (consulting the network),
// the linear tweener and the timed video backend (the last three shared with the desktop
// backend, from backends/common/). `HeadlessHandles` gives the concrete
// objects to the simulator and the tests, to script them and read what they recorded.

#include "backends/common/linear_tweener.h"
#include "backends/common/synthetic_packs.h"
#include "backends/common/timed_video.h"
#include "backends/headless/headless_application.h"
#include "backends/headless/headless_bridge.h"
#include "backends/headless/headless_device.h"
#include "backends/headless/headless_network.h"
#include "backends/headless/headless_push.h"
#include "backends/headless/recorders.h"
#include "engine/platform/memory_preferences.h"
#include "engine/platform/platform.h"

namespace engine::headless {

struct HeadlessOptions {
  int screen_width = 1080;
  int screen_height = 1920;
  std::string media_folder;
  Reachability reachability = Reachability::LocalNetwork;
  double pack_download_time = common::SyntheticPackDelivery::kDefaultDownloadTime;
  common::PackCatalog pack_catalog;     // none: every pack is NotFound
  common::VideoClipLookup video_files;  // timing of the clips at file locations; none: no files
};

// Observers of the objects in a headless Platform (not owning). Each stays valid while the
// Platform, or the Engine it was moved into, lives and keeps that member.
struct HeadlessHandles {
  MemoryPreferences* preferences = nullptr;
  HeadlessNetwork* network = nullptr;
  HeadlessDevice* device = nullptr;
  HeadlessApplication* application = nullptr;
  HeadlessBridge* bridge = nullptr;
  RecordingAnalytics* analytics = nullptr;
  RecordingAttribution* attribution = nullptr;
  HeadlessPush* push = nullptr;
  common::SyntheticPackDelivery* packs = nullptr;
  common::LinearTweener* tweener = nullptr;
  VideoBackend* video = nullptr;
};

Platform make_headless_platform(const HeadlessOptions& options = {},
                                HeadlessHandles* out = nullptr);

}  // namespace engine::headless
