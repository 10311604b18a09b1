/*
 * Adapts a PlatformHost to the simulator's ProcessHost by wrapping its virtual steps in callbacks,
 * and gathers the build's links in one list.
 */
#include "sim/platform_host.h"

#include "game/build_settings.h"

namespace sim {

ProcessHost PlatformHost::hooks() {
  ProcessHost host;
  // The preferences and events are handed on by move, so each launch's platform owns its own.
  host.make_platform = [this](const PlatformSettings& settings, const Content& content,
                              std::unique_ptr<engine::PreferenceStore> preferences,
                              PlatformEvents events) {
    return make_platform(settings, content, std::move(preferences), std::move(events));
  };
  host.make_clock = [this] { return make_clock(); };
  // Read once, when the hooks are made; the other steps are called anew each time.
  host.real_time = real_time();
  host.on_launch = [this](engine::Engine& engine) { on_launch(engine); };
  host.on_end = [this](engine::Engine& engine) { on_end(engine); };
  host.before_frame = [this](engine::Engine& engine) { return before_frame(engine); };
  host.after_frame = [this](engine::Engine& engine) { after_frame(engine); };
  return host;
}

std::vector<std::string> build_links() {
  namespace bs = game::build_settings;
  // Copied into strings so that the list owns its text.
  std::vector<std::string> links = {
      std::string(bs::kAppListingUrl), std::string(bs::kPrivacyPolicyUrl),
      std::string(bs::kUserAgreementUrl), std::string(bs::kSocialPageUrl)};
  for (auto url : bs::kSelfPromotionUrls) links.emplace_back(url);
  return links;
}

}  // namespace sim
