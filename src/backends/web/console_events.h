#pragma once

// Web analytics and attribution: each event is a line on the browser's console
// ("analytics NAME", "attribution NAME {JSON parameters}"); the web build sends nothing.
// The page has no push service: a client whose listener is never called.
//
// Implements: AnalyticsLogger, AttributionTracker, PushClient.

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/platform/analytics.h"
#include "engine/platform/push.h"

namespace engine::web {

class ConsoleAnalytics final : public AnalyticsLogger {
 public:
  void log_event(std::string_view name) override;
  std::function<void(std::string_view name)> on_event;  // for a trace
};

class ConsoleAttribution final : public AttributionTracker {
 public:
  void track_event(std::string_view name,
                   const std::map<std::string, std::string>& parameters) override;
  std::function<void(std::string_view, const std::map<std::string, std::string>&)> on_event;
};

class NoPush final : public PushClient {
 public:
  void set_listener(PushListener*) override {}
};

// `text` as a JSON string literal.
std::string json_string(std::string_view text);

}  // namespace engine::web
