#include "web/web_host.h"

#include "backends/web/browser.h"
#include "backends/web/web_application.h"
#include "backends/web/web_network.h"
#include "engine/engine.h"
#include "game/build_settings.h"

namespace web_app {

namespace {

// The links the build may open: the outside links and the self-promotion links.
std::vector<std::string> build_links() {
  namespace bs = game::build_settings;
  std::vector<std::string> links = {
      std::string(bs::kAppListingUrl), std::string(bs::kPrivacyPolicyUrl),
      std::string(bs::kUserAgreementUrl), std::string(bs::kSocialPageUrl)};
  for (auto url : bs::kSelfPromotionUrls) links.emplace_back(url);
  return links;
}

void say(std::string_view line) {
  const std::string text = "glimmerfen: " + std::string(line);
  gf_console(text.c_str());
}

// A script's hands on the web platform: focus is the application's; the network, push
// messages and packs are the browser's own.
class WebControls final : public sim::ProcessControls {
 public:
  explicit WebControls(engine::web::WebHandles handles) : handles_(handles) {}
  void set_network(sim::NetState) override {
    say("net: the page follows the browser's network; the command changes nothing");
  }
  void set_focus(bool focused) override { handles_.application->set_has_focus(focused); }
  void set_screen_size(int, int) override {
    say("screen: the page follows the browser's window; the command changes nothing");
  }
  void deliver_push_token(const std::string&) override {
    say("push: the web has no push service; nothing is delivered");
  }
  void deliver_push_message(const std::string&) override {
    say("push: the web has no push service; nothing is delivered");
  }
  void set_pack_download_time(double) override {}
  void fail_next_retrievals(const std::string&, int) override {}
  void settle_packs() override {}

 private:
  engine::web::WebHandles handles_;
};

}  // namespace

sim::ProcessHost WebHost::hooks() {
  sim::ProcessHost host;
  host.make_platform = [this](const sim::PlatformSettings& settings, const sim::Content& content,
                              std::unique_ptr<engine::PreferenceStore> preferences,
                              sim::PlatformEvents events) {
    return make_platform(settings, content, std::move(preferences), std::move(events));
  };
  host.make_clock = [this] { return std::make_unique<FrameClock>(now_ms_); };
  host.real_time = true;
  host.on_launch = [this](engine::Engine& engine) { engine.set_renderer(&renderer_); };
  host.on_end = [this](engine::Engine& engine) {
    engine.set_renderer(nullptr);
    sound_.stop_all();
    current_.reset();
  };
  host.before_frame = [this](engine::Engine& engine) {
    before_frame(engine);
    return true;
  };
  host.after_frame = [this](engine::Engine& engine) { after_frame(engine); };
  return host;
}

sim::ProcessPlatform WebHost::make_platform(const sim::PlatformSettings& settings,
                                            const sim::Content& content,
                                            std::unique_ptr<engine::PreferenceStore> preferences,
                                            sim::PlatformEvents events) {
  engine::web::WebOptions web;
  web.preferences = std::move(preferences);
  web.network = engine::web::make_page_network();
  web.media_folder = settings.media_folder;
  web.packs_source = settings.packs_source;
  // The game asks for level 1's files as "<media folder>/videos/…"; content knows them by
  // the part below the folder.
  web.clip_timing = [file = content.file, prefix = settings.media_folder + "/"](
                        std::string_view url) -> std::optional<engine::VideoClip> {
    if (!url.starts_with(prefix) || !file) return std::nullopt;
    return file(url.substr(prefix.size()));
  };
  web.allowed_links = build_links();
  web.renderer = &renderer_;
  web.log = say;
  web.events.analytics = std::move(events.analytics);
  web.events.attribution = std::move(events.attribution);
  web.events.link = std::move(events.link);
  web.events.vibrate = std::move(events.vibrate);
  web.events.share = std::move(events.share);

  engine::web::WebPlatform made = engine::web::make_web_platform(std::move(web));
  current_ = std::make_unique<engine::web::WebHandles>(made.handles);
  sim::ProcessPlatform process;
  process.platform = std::move(made.platform);
  process.controls = std::make_unique<WebControls>(made.handles);
  return process;
}

void WebHost::before_frame(engine::Engine& engine) {
  constexpr int kCapacity = 64;
  constexpr int kWidth = 4;  // numbers an event
  double events[kCapacity * kWidth];
  const int count = gf_take_input(events, kCapacity);
  for (int i = 0; i < count; ++i) {
    const double* e = events + kWidth * i;
    const int kind = static_cast<int>(e[0]);
    if (kind == 2 || kind == 3) {
      const bool focused = kind == 3;
      if (current_ && current_->application) current_->application->set_has_focus(focused);
      engine.post_focus(focused);
      continue;
    }
    using Kind = engine::PointerEvent::Kind;
    engine::PointerEvent pointer;
    pointer.kind = kind == 0   ? Kind::Press
                   : kind == 1 ? Kind::Release
                   : kind == 4 ? Kind::Move
                   : kind == 5 ? Kind::Cancel
                               : Kind::Scroll;
    pointer.position = {static_cast<float>(e[1]), static_cast<float>(e[2])};
    if (pointer.kind == Kind::Scroll) pointer.scroll = {0, static_cast<float>(e[3])};
    engine.post_pointer(pointer);
  }
}

void WebHost::after_frame(engine::Engine& engine) {
  if (!current_) return;
  current_->video->end_frame();
  sound_.update(engine.media());
  current_->poll();
}

}  // namespace web_app
