#pragma once

// Headless analytics logger and attribution tracker: each records what the game sent, in
// order, and reports it to an optional callback for a live trace.
//
// Implements: AnalyticsLogger, AttributionTracker. Does not implement: any
// delivery (nothing leaves the process).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/analytics.h"

namespace engine::headless {

class RecordingAnalytics final : public AnalyticsLogger {
 public:
  void log_event(std::string_view name) override {
    events_.emplace_back(name);
    if (on_event) on_event(name);
  }
  const std::vector<std::string>& events() const { return events_; }

  std::function<void(std::string_view name)> on_event;

 private:
  std::vector<std::string> events_;
};

struct AttributionEvent {
  std::string name;
  std::map<std::string, std::string> parameters;
  friend bool operator==(const AttributionEvent&, const AttributionEvent&) = default;
};

class RecordingAttribution final : public AttributionTracker {
 public:
  void track_event(std::string_view name,
                   const std::map<std::string, std::string>& parameters) override {
    events_.push_back({std::string(name), parameters});
    if (on_event) on_event(events_.back());
  }
  const std::vector<AttributionEvent>& events() const { return events_; }

  std::function<void(const AttributionEvent& event)> on_event;

 private:
  std::vector<AttributionEvent> events_;
};

}  // namespace engine::headless
