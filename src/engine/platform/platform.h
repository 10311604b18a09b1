#pragma once

// The platform seams a backend supplies to the engine; the engine owns them for its
// lifetime. A member left empty is filled by the engine with its null implementation
// (null_platform.h), so code that reaches a seam through the engine never checks for one.

#include <memory>

#include "engine/media/video_backend.h"
#include "engine/platform/analytics.h"
#include "engine/platform/application.h"
#include "engine/platform/bridge.h"
#include "engine/platform/device.h"
#include "engine/platform/network.h"
#include "engine/platform/packs.h"
#include "engine/platform/preferences.h"
#include "engine/platform/push.h"
#include "engine/platform/tweening.h"

namespace engine {

struct Platform {
  std::unique_ptr<PreferenceStore> preferences;
  std::unique_ptr<Network> network;
  std::unique_ptr<Device> device;
  std::unique_ptr<Application> application;
  std::unique_ptr<PlatformBridge> bridge;  // the platform's own classes, called by name
  std::unique_ptr<AnalyticsLogger> analytics;
  std::unique_ptr<AttributionTracker> attribution;
  std::unique_ptr<PushClient> push;
  std::unique_ptr<PackDelivery> packs;
  std::unique_ptr<Tweener> tweener;
  std::unique_ptr<VideoBackend> video;  // decodes clips for video players
};

}  // namespace engine
