/*
 * Assembles the platform by moving the caller's parts out of the options, or building defaults for
 * some of those left empty, and wiring the trace callbacks into the parts made here. The platform
 * owns the parts, while the handles keep plain pointers to some of them for the frame loop, whose
 * poll reports how a share ended.
 */
#include "backends/web/web_platform.h"

#include "backends/common/linear_tweener.h"
#include "backends/web/browser.h"
#include "backends/web/canvas_renderer.h"
#include "backends/web/console_events.h"
#include "backends/web/packs/page_packs.h"
#include "backends/web/packs/web_pack_delivery.h"
#include "backends/web/text_share_bridge.h"
#include "backends/web/web_application.h"
#include "engine/platform/memory_preferences.h"

namespace engine::web {

void WebHandles::poll() const {
  // 1 means the text was copied, 2 that the clipboard refused it; other values pass without a
  // word.
  const int shared = gf_take_share_result();
  if (shared == 1 && renderer) renderer->show_notice(std::string(kCopiedNotice));
  if (shared == 2 && log) log("share: the clipboard refused the text");
}

WebPlatform make_web_platform(WebOptions options) {
  WebPlatform made;
  Platform& p = made.platform;
  // Copied, not moved, because the handles, the default pack delivery and the application each
  // need the log.
  auto log = options.log;
  made.handles.log = log;
  made.handles.renderer = options.renderer;

  p.preferences =
      options.preferences ? std::move(options.preferences) : std::make_unique<MemoryPreferences>();
  p.network = std::move(options.network);
  if (options.packs) {
    p.packs = std::move(options.packs);
  } else {
    WebPackOptions packs;
    packs.source = options.packs_source;
    packs.log = log;
    p.packs = std::make_unique<WebPackDelivery>(make_page_packs(), std::move(packs));
  }
  p.tweener =
      options.tweener ? std::move(options.tweener) : std::make_unique<common::LinearTweener>();

  auto device = std::make_unique<WebDevice>();
  device->on_vibrate = options.events.vibrate;
  // The pointer is taken before the move, which leaves `device` null; the object itself stays at
  // the same address.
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
