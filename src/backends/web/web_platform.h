#pragma once

// The web platform: every seam of the engine filled with the browser's own facilities,
// for the game compiled to WebAssembly and run in the page (web/index.html).
//
//   preferences  the given store (browser storage; memory when none is given)
//   packs        the given delivery; without one, the page's (packs/web_pack_delivery.h)
//                from `packs_source`
//   network      the given reachability; none given: the engine's stand-in (no connection)
//   device       the canvas in device pixels; Wake Lock for "never sleep"; navigator.vibrate
//   application  the page's visibility as the focus; links of the build's list with
//                window.open; the shipped media folder beside the page
//   bridge       share with the Web Share API, else the clipboard and the renderer's
//                "Copied to the clipboard"
//   analytics    lines on the console (attribution too)
//   push         none on the web: a client that never delivers
//   tweener      the given one, else linear moves (backends/common)
//   video        one <video> element a stream (web_video.h)
//
// The seams stay synchronous for the game: what the browser does asynchronously is kept by
// the page and read once a frame (`WebHandles::poll`).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/web/web_video.h"
#include "engine/platform/platform.h"

namespace engine::web {

class CanvasRenderer;
class WebApplication;
class WebDevice;

inline constexpr std::string_view kCopiedNotice = "Copied to the clipboard";

// What the game did through the platform, for a trace; each may be empty.
struct WebEvents {
  std::function<void(std::string_view name)> analytics;
  std::function<void(std::string_view name, const std::map<std::string, std::string>&)> attribution;
  std::function<void(std::string_view url)> link;
  std::function<void()> vibrate;
  std::function<void(std::string_view text)> share;
};

struct WebOptions {
  std::unique_ptr<PreferenceStore> preferences;
  std::unique_ptr<PackDelivery> packs;
  std::unique_ptr<Network> network;
  std::unique_ptr<Tweener> tweener;
  std::string media_folder;                // the shipped media folder's URL (level 1's clips)
  std::string packs_source = "packs";      // the packs' base URL (catalog.json and archives)
  ClipTiming clip_timing;                  // the timing of the clips there
  std::vector<std::string> allowed_links;  // the only links the application opens
  CanvasRenderer* renderer = nullptr;      // shows the clipboard notice; outlives the platform
  std::function<void(std::string_view line)> log;  // problems met by the platform
  WebEvents events;
};

// Observers of the platform's parts (not owning); valid while the platform lives.
struct WebHandles {
  WebApplication* application = nullptr;
  WebDevice* device = nullptr;
  WebVideoBackend* video = nullptr;
  CanvasRenderer* renderer = nullptr;
  std::function<void(std::string_view)> log;

  // Reads what the browser finished since the last frame (a share's outcome); call once
  // a frame, after the engine's step.
  void poll() const;
};

struct WebPlatform {
  Platform platform;
  WebHandles handles;
};

WebPlatform make_web_platform(WebOptions options);

}  // namespace engine::web
