#include "sim/process_platform.h"

#include <chrono>
#include <iostream>

#include "backends/headless/headless_platform.h"
#ifndef __EMSCRIPTEN__
#include "backends/desktop/packs/desktop_pack_delivery.h"
#endif
#include "game/content/media_names.h"
#include "game/state/datamanager.h"

namespace sim {

namespace {

engine::Reachability reachability_of(NetState state) {
  switch (state) {
    case NetState::None:
      return engine::Reachability::None;
    case NetState::Carrier:
      return engine::Reachability::Carrier;
    case NetState::Local:
      return engine::Reachability::LocalNetwork;
  }
  return engine::Reachability::LocalNetwork;
}

class HeadlessControls final : public ProcessControls {
 public:
  // `settle_real_packs`: waits for the real delivery's transfers; null with synthetic packs.
  HeadlessControls(const engine::headless::HeadlessHandles& handles,
                   std::function<void()> settle_real_packs)
      : handles_(handles), settle_real_packs_(std::move(settle_real_packs)) {}

  void set_network(NetState state) override {
    handles_.network->set_reachability(reachability_of(state));
  }
  void set_focus(bool focused) override { handles_.application->set_has_focus(focused); }
  void deliver_push_token(const std::string& token) override {
    handles_.push->deliver_token(token);
  }
  void deliver_push_message(const std::string& sender) override {
    handles_.push->deliver_message(sender);
  }
  // With the real delivery there is nothing to script (the simulator refuses these first).
  void set_pack_download_time(double seconds) override {
    if (handles_.packs) handles_.packs->set_download_time(seconds);
  }
  void fail_next_retrievals(const std::string& pack, int count) override {
    if (handles_.packs) handles_.packs->fail_next(pack, count);
  }
  void set_screen_size(int width, int height) override {
    handles_.device->set_screen_size(width, height);
  }
  void settle_packs() override {
    if (settle_real_packs_) settle_real_packs_();
  }

 private:
  engine::headless::HeadlessHandles handles_;
  std::function<void()> settle_real_packs_;
};

}  // namespace

std::function<std::optional<engine::VideoClip>(std::string_view url)> shipped_media_files(
    const Content& content, const std::string& media_folder) {
  return [file = content.file,
          prefix = media_folder + "/"](std::string_view url) -> std::optional<engine::VideoClip> {
    if (!file || !url.starts_with(prefix)) return std::nullopt;
    return file(url.substr(prefix.size()));
  };
}

ProcessPlatform make_process_platform(const PlatformSettings& settings, const Content& content,
                                      std::unique_ptr<engine::PreferenceStore> preferences,
                                      PlatformEvents events) {
  engine::headless::HeadlessOptions options;
  options.screen_width = settings.screen_width;
  options.screen_height = settings.screen_height;
  options.media_folder = settings.media_folder;
  options.reachability = reachability_of(settings.network);
  options.pack_download_time = settings.pack_download_time;
  options.pack_catalog = content.pack;
  options.video_files = shipped_media_files(content, settings.media_folder);

  engine::headless::HeadlessHandles handles;
  ProcessPlatform made;
  made.platform = engine::headless::make_headless_platform(options, &handles);
  // The device holds every pack the game has recorded as fetched: the delivery gives it
  // from the device, online or not.
  if (handles.packs) {
    for (int level = 2; level <= game::Datamanager::kLevels; ++level) {
      std::string name = game::media_names::pack_name(level);
      if (preferences->has(name)) handles.packs->keep_on_device(name);
    }
  }
  made.platform.preferences = std::move(preferences);
  handles.preferences = nullptr;  // replaced by the run's long-lived store

  std::function<void()> settle_real_packs;
#ifdef __EMSCRIPTEN__
  // The command line refuses --packs on the web build: no archives, no transfers there.
  if (!settings.packs_source.empty())
    std::cerr << "glimmerfen sim: the web build has no pack delivery of its own\n";
#else
  if (!settings.packs_source.empty()) {
    engine::desktop::DesktopPackOptions pack_options;
    pack_options.store = settings.pack_store;
    // Beside the trace, not in it: the lines name ports and temporary folders.
    pack_options.log = [](std::string_view line) {
      std::cerr << "glimmerfen sim: " << line << "\n";
    };
    pack_options.on_updated = [updated = events.pack_updated](std::string_view pack,
                                                              std::string_view, std::string_view) {
      if (updated) updated(pack);
    };
    auto delivery =
        engine::desktop::make_desktop_pack_delivery(settings.packs_source, std::move(pack_options));
    if (delivery) {
      // Bounded so that a source that never answers cannot hang a run: its transfers give
      // up on their own well before this. The delivery is the platform's, and outlives it.
      settle_real_packs = [real_packs = delivery->get()] {
        real_packs->wait_until_idle(std::chrono::minutes(5));
      };
      made.platform.packs = std::move(*delivery);
      handles.packs = nullptr;
    } else {
      // The command line checked the source; this is only reached by a change of it since.
      std::cerr << "glimmerfen sim: " << delivery.error().message << "\n";
    }
  }
#endif

  handles.analytics->on_event = std::move(events.analytics);
  handles.attribution->on_event = [attribution = std::move(events.attribution)](
                                      const engine::headless::AttributionEvent& event) {
    if (attribution) attribution(event.name, event.parameters);
  };
  handles.application->on_open_url = std::move(events.link);
  handles.device->on_vibrate = std::move(events.vibrate);
  handles.bridge->on_share =
      [share = std::move(events.share)](const engine::headless::ShareRequest& request) {
        if (share) share(request.text);
      };
  made.controls = std::make_unique<HeadlessControls>(handles, std::move(settle_real_packs));
  return made;
}

}  // namespace sim
