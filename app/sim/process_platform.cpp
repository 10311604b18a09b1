#include "sim/process_platform.h"

#include "backends/headless/headless_platform.h"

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
  explicit HeadlessControls(const engine::HeadlessHandles& handles) : handles_(handles) {}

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
  void set_pack_download_time(double seconds) override {
    handles_.packs->set_download_time(seconds);
  }
  void fail_next_retrievals(const std::string& pack, int count) override {
    handles_.packs->fail_next(pack, count);
  }

 private:
  engine::HeadlessHandles handles_;
};

}  // namespace

ProcessPlatform make_process_platform(const PlatformSettings& settings, const Content& content,
                                      std::unique_ptr<engine::PreferenceStore> preferences,
                                      PlatformEvents events) {
  engine::HeadlessOptions options;
  options.screen_width = settings.screen_width;
  options.screen_height = settings.screen_height;
  options.media_folder = settings.media_folder;
  options.reachability = reachability_of(settings.network);
  options.pack_download_time = settings.pack_download_time;
  options.pack_catalog = content.pack;
  // The game asks for level 1's files as "<media folder>/videos/…"; content knows them by
  // the part below the folder.
  options.video_files = [file = content.file, prefix = settings.media_folder + "/"](
                            std::string_view url) -> std::optional<engine::VideoClip> {
    if (!url.starts_with(prefix)) return std::nullopt;
    return file(url.substr(prefix.size()));
  };

  engine::HeadlessHandles handles;
  ProcessPlatform made;
  made.platform = engine::make_headless_platform(options, &handles);
  made.platform.preferences = std::move(preferences);
  handles.preferences = nullptr;  // replaced by the run's long-lived store

  handles.analytics->on_event = std::move(events.analytics);
  handles.attribution->on_event =
      [attribution = std::move(events.attribution)](const engine::AttributionEvent& event) {
        if (attribution) attribution(event.name, event.parameters);
      };
  handles.application->on_open_url = std::move(events.link);
  handles.device->on_vibrate = std::move(events.vibrate);
  handles.bridge->on_share = [share =
                                  std::move(events.share)](const engine::ShareRequest& request) {
    if (share) share(request.text);
  };
  made.controls = std::make_unique<HeadlessControls>(handles);
  return made;
}

}  // namespace sim
