#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine {

// Analytics event logger; fire-and-forget.
class AnalyticsLogger {
 public:
  virtual ~AnalyticsLogger() = default;
  virtual void log_event(std::string_view name) = 0;
};

// Attribution event tracker; fire-and-forget.
class AttributionTracker {
 public:
  virtual ~AttributionTracker() = default;
  virtual void track_event(std::string_view name,
                           const std::map<std::string, std::string>& parameters) = 0;
};

}  // namespace engine
