/*
 * Connects a simulator process to the browser: it builds the web platform for a launch, feeds page
 * input to the engine before a frame and settles video, sound and platform work after it. The
 * renderer and sound belong to the host, while `current_` holds the handles of the platform made
 * last. It is set in make_platform and cleared in on_end, and the frame hooks test it because it
 * can be empty.
 */
#include "web/web_host.h"

#include "backends/web/browser.h"
#include "backends/web/web_application.h"
#include "backends/web/web_network.h"
#include "engine/engine.h"

namespace web_app {

namespace {

// A string_view need not end in a null character, so the text is copied into a string before its C
// pointer goes to the console.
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
  // The pack commands do nothing and, unlike the ones above, print no notice.
  void set_pack_download_time(double) override {}
  void fail_next_retrievals(const std::string&, int) override {}
  void settle_packs() override {}

 private:
  engine::web::WebHandles handles_;
};

}  // namespace

void WebHost::on_launch(engine::Engine& engine) {
  engine.set_renderer(&renderer_);
}

// Detaches the renderer and silences the sounds, then drops the handles, so later focus events
// carry a null application and after_frame returns early.
void WebHost::on_end(engine::Engine& engine) {
  engine.set_renderer(nullptr);
  sound_.stop_all();
  current_.reset();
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
  web.clip_timing = sim::shipped_media_files(content, settings.media_folder);
  web.allowed_links = sim::build_links();
  web.renderer = &renderer_;
  web.log = say;
  web.events = sim::platform_events<engine::web::WebEvents>(std::move(events));

  engine::web::WebPlatform made = engine::web::make_web_platform(std::move(web));
  // The handles are copied twice, here for the frame hooks and below for the script's controls,
  // while the platform itself moves to the caller.
  current_ = std::make_unique<engine::web::WebHandles>(made.handles);
  sim::ProcessPlatform process;
  process.platform = std::move(made.platform);
  process.controls = std::make_unique<WebControls>(made.handles);
  return process;
}

bool WebHost::before_frame(engine::Engine& engine) {
  constexpr int kCapacity = 64;
  constexpr int kWidth = 4;  // numbers an event
  double events[kCapacity * kWidth];
  const int count = gf_take_input(events, kCapacity);
  for (int i = 0; i < count; ++i) {
    // Events lie end to end, four numbers each, so event 2 starts at index 8: the kind, then x, y
    // and the scroll amount.
    const double* e = events + kWidth * i;
    const int kind = static_cast<int>(e[0]);
    // Focus changes share the queue with pointer events; 3 means focus gained and 2 lost. They are
    // delivered here in their place among the presses and moves, and never reach the pointer code.
    if (kind == 2 || kind == 3) {
      sim::deliver_focus(engine, current_ ? current_->application : nullptr, kind == 3);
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
    // Kinds not named above also end up as Scroll, and only that kind reads the fourth number, as
    // vertical scroll.
    if (pointer.kind == Kind::Scroll) pointer.scroll = {0, static_cast<float>(e[3])};
    engine.post_pointer(pointer);
  }
  return true;
}

// Runs once the engine has stepped, so the sound update sees the media state this frame left
// behind.
void WebHost::after_frame(engine::Engine& engine) {
  if (!current_) return;
  current_->video->end_frame();
  sound_.update(engine.media());
  current_->poll();
}

}  // namespace web_app
