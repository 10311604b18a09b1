/*
 * Builds the parts a windowed game runs on out of one options value. make_desktop_platform creates
 * the data folder, opens the preferences in it, then makes the remaining parts, wires the trace
 * callbacks and the log into those that take them, and moves ownership into the platform. Plain
 * pointers to some parts are kept in the handles, taken before the move. The pack source comes
 * last and is the one step that reports an error to the caller; a preference store that cannot
 * persist is replaced by one in memory instead.
 */
#include "backends/desktop/platform/desktop_platform.h"

#include <SDL.h>

#include "backends/common/linear_tweener.h"
#include "backends/desktop/desktop_network.h"
#include "backends/desktop/packs/desktop_pack_delivery.h"
#include "backends/desktop/platform/clipboard_bridge.h"
#include "backends/desktop/platform/desktop_application.h"
#include "backends/desktop/platform/desktop_device.h"
#include "backends/desktop/platform/json_lines_events.h"
#include "backends/desktop/render/window_renderer.h"
#include "backends/desktop/sqlite_preferences.h"
#include "backends/desktop/window/window.h"
#include "engine/platform/memory_preferences.h"

namespace engine::desktop {

namespace {

// The desktop has no push service: a client whose listener is never called.
class NoPush final : public PushClient {
 public:
  void set_listener(PushListener*) override {}
};

}  // namespace

// SDL allocates the string it returns, so it is copied into the path before SDL_free gives it
// back. A null from SDL becomes an empty path, which callers have to check before building file
// names on it.
std::filesystem::path default_data_folder() {
  char* path = SDL_GetPrefPath("Glimmerfen", "glimmerfen");
  if (!path) return {};
  std::filesystem::path folder(path);
  SDL_free(path);
  return folder;
}

// Only catalog.json decides whether the sample exists; the media folder is named without being
// looked for. The error_code overload turns an unreadable folder into "no sample" instead of an
// exception.
SampleContent find_sample_content(const std::filesystem::path& sample_dir) {
  std::error_code ec;
  const auto packs = sample_dir / "packs";
  if (!std::filesystem::is_regular_file(packs / "catalog.json", ec)) return {};
  return {packs.string(), (packs / "media").string()};
}

std::unique_ptr<PreferenceStore> open_desktop_preferences(
    const std::filesystem::path& data_dir, const std::function<void(std::string_view)>& log) {
  // The store reports for as long as it lives (a failed write, a lock freed, writes lost at
  // closing): what it says while opening is gathered into one line, and every later line
  // goes to `log` as it comes. The sink is shared with the store, which outlives this call.
  struct Sink {
    std::function<void(std::string_view)> log;
    bool opening = true;
    std::string problems;
  };
  // Shared ownership matters here: the store's callback runs long after this function returns,
  // when a local captured by reference would be gone.
  auto sink = std::make_shared<Sink>();
  sink->log = log;
  auto store = std::make_unique<SqlitePreferences>(data_dir, [sink](std::string_view line) {
    if (!sink->opening) {
      if (sink->log) sink->log(line);
      return;
    }
    // Gathered under one "preferences: " of its own.
    if (line.starts_with("preferences: ")) line.remove_prefix(13);
    // Two opening lines "preferences: a" and "preferences: b" end up as "a; b", logged below as
    // "preferences: a; b".
    if (!sink->problems.empty()) sink->problems += "; ";
    sink->problems += line;
  });
  // Must follow the store's constructor directly: a line arriving while this is still true is only
  // gathered, and nothing reads the gathered text after the next statement.
  sink->opening = false;
  const std::string problems = std::move(sink->problems);
  // Being persistent decides, not the absence of problems: a store that opened with complaints is
  // still used, and the complaints are logged.
  if (store->persistent()) {
    if (!problems.empty() && log) log("preferences: " + problems);
    return store;
  }
  if (log) {
    log("preferences: cannot keep them in " + data_dir.string() +
        (problems.empty() ? std::string() : " (" + problems + ")") +
        "; this run keeps them in memory only");
  }
  return std::make_unique<engine::MemoryPreferences>();
}

DesktopPlatform make_desktop_platform(DesktopOptions options) {
  DesktopPlatform made;
  Platform& p = made.platform;
  // A copy, because the callbacks below capture it and outlive `options`, which ends with this
  // call.
  auto log = options.log;

  std::error_code ec;
  // Comes before the preferences, events.jsonl and the packs folder, which are all placed under
  // it. With `ec` a failure does not throw, and the build goes on.
  std::filesystem::create_directories(options.data_dir, ec);
  p.preferences = options.preferences ? std::move(options.preferences)
                                      : open_desktop_preferences(options.data_dir, log);

  auto network = std::make_unique<DesktopNetwork>();
  // Taken before the move empties `network`. The object itself stays where it is on the heap, so
  // the pointer holds for as long as the platform keeps the network.
  const Network* network_view = network.get();
  p.network = std::move(network);

  Window* window = options.window;
  auto device = std::make_unique<DesktopDevice>([window]() -> std::pair<int, int> {
    // Without a window the screen measures 0 by 0.
    if (!window) return {0, 0};
    return {window->drawable_width(), window->drawable_height()};
  });
  device->on_vibrate = options.events.vibrate;
  made.handles.device = device.get();
  p.device = std::move(device);

  auto application =
      std::make_unique<DesktopApplication>(options.media_folder, options.allowed_links, log);
  // Gives the application the focus as it is now; later changes have to reach it through the
  // handle.
  if (window) application->set_has_focus(window->has_focus());
  application->on_open_url = options.events.link;
  made.handles.application = application.get();
  p.application = std::move(application);

  auto bridge = std::make_unique<ClipboardBridge>();
  // The lambda keeps its own copy of the share callback but only a plain pointer to the renderer,
  // hence the rule that the renderer outlives the platform.
  bridge->on_copied = [renderer = options.renderer,
                       share = options.events.share](const std::string& text) {
    if (share) share(text);
    if (renderer) renderer->show_notice(std::string(kCopiedNotice));
  };
  bridge->on_error = [log](std::string_view error) {
    if (log) log("share: the clipboard refused the text: " + std::string(error));
  };
  p.bridge = std::move(bridge);

  // One file object shared by analytics and attribution, so both append through the same stream;
  // it closes when the last of the two goes.
  auto events = std::make_shared<JsonLinesFile>(options.data_dir / "events.jsonl", log);
  auto analytics = std::make_unique<JsonLinesAnalytics>(events);
  analytics->on_event = options.events.analytics;
  p.analytics = std::move(analytics);
  auto attribution = std::make_unique<JsonLinesAttribution>(events);
  attribution->on_event = options.events.attribution;
  p.attribution = std::move(attribution);

  p.push = std::make_unique<NoPush>();
  p.tweener = std::make_unique<common::LinearTweener>();
  if (options.decode_video) {
    FfmpegVideoOptions video_options;
    video_options.wait_for_pictures = options.wait_for_pictures;
    video_options.mixer = options.mixer;
    video_options.log = log;
    auto video = std::make_unique<FfmpegVideoBackend>(video_options);
    made.handles.video = video.get();
    p.video = std::move(video);
  } else {
    p.video = common::make_timed_video_backend(options.video_files);
  }

  if (options.packs_source.empty()) {
    auto synthetic =
        std::make_unique<common::SyntheticPackDelivery>(options.synthetic_packs, network_view);
    made.handles.synthetic_packs = synthetic.get();
    p.packs = std::move(synthetic);
  } else {
    DesktopPackOptions pack_options;
    pack_options.store = options.data_dir / "packs";
    pack_options.log = log;
    auto delivery = make_desktop_pack_delivery(options.packs_source, std::move(pack_options));
    if (!delivery) {
      // An early return: the other parts are already in place but `packs` is not set, so the
      // caller must look at `error` before using the platform.
      made.error = delivery.error().message;
      return made;
    }
    made.handles.packs = delivery->get();
    p.packs = std::move(*delivery);
  }
  return made;
}

}  // namespace engine::desktop
