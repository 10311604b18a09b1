#include "backends/web/web_platform.h"

#include "backends/common/linear_tweener.h"
#include "backends/web/browser.h"
#include "backends/web/canvas_renderer.h"
#include "backends/web/console_events.h"
#include "backends/web/text_share_bridge.h"
#include "backends/web/web_application.h"
#include "engine/platform/memory_preferences.h"

namespace engine::web {

namespace {

class UnavailableRequest final : public PackRequest {
 public:
  bool done() const override { return true; }
  PackError error() const override { return PackError::NotFound; }
  float progress() const override { return 1; }
  std::shared_ptr<LevelPack> pack() const override { return nullptr; }
};

// The page without a pack delivery: levels 2 to 20 cannot be had, and the game says so
// its own way (back to the map).
class UnavailablePacks final : public PackDelivery {
 public:
  explicit UnavailablePacks(std::function<void(std::string_view)> log) : log_(std::move(log)) {}
  std::shared_ptr<PackRequest> retrieve(std::string_view name) override {
    if (!said_ && log_)
      log_("packs: this page has no pack delivery; '" + std::string(name) +
           "' and the other level packs cannot be had");
    said_ = true;
    return std::make_shared<UnavailableRequest>();
  }

 private:
  std::function<void(std::string_view)> log_;
  bool said_ = false;
};

}  // namespace

void WebHandles::poll() const {
  const int shared = gf_take_share_result();
  if (shared == 1 && renderer) renderer->show_notice(std::string(kCopiedNotice));
  if (shared == 2 && log) log("share: the clipboard refused the text");
}

WebPlatform make_web_platform(WebOptions options) {
  WebPlatform made;
  Platform& p = made.platform;
  auto log = options.log;
  made.handles.log = log;
  made.handles.renderer = options.renderer;

  p.preferences =
      options.preferences ? std::move(options.preferences) : std::make_unique<MemoryPreferences>();
  p.network = std::move(options.network);
  p.packs = options.packs ? std::move(options.packs) : std::make_unique<UnavailablePacks>(log);
  p.tweener =
      options.tweener ? std::move(options.tweener) : std::make_unique<common::LinearTweener>();

  auto device = std::make_unique<WebDevice>();
  device->on_vibrate = options.events.vibrate;
  made.handles.device = device.get();
  p.device = std::move(device);

  auto application =
      std::make_unique<WebApplication>(options.media_folder, std::move(options.allowed_links), log);
  application->on_open_url = options.events.link;
  made.handles.application = application.get();
  p.application = std::move(application);

  p.bridge =
      std::make_unique<TextShareBridge>([share = options.events.share](const std::string& text) {
        gf_share(text.c_str());
        if (share) share(text);
      });

  auto analytics = std::make_unique<ConsoleAnalytics>();
  analytics->on_event = options.events.analytics;
  p.analytics = std::move(analytics);
  auto attribution = std::make_unique<ConsoleAttribution>();
  attribution->on_event = options.events.attribution;
  p.attribution = std::move(attribution);
  p.push = std::make_unique<NoPush>();

  auto video = std::make_unique<WebVideoBackend>(std::move(options.clip_timing));
  made.handles.video = video.get();
  p.video = std::move(video);
  return made;
}

}  // namespace engine::web
