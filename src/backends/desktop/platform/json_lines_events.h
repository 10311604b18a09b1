#pragma once

// Desktop analytics and attribution: each event appended as one JSON line to a file in the
// data folder, for whoever ships them on.
//
// Implements: AnalyticsLogger and AttributionTracker. A line is
//   {"time":"2026-12-23T19:00:00Z","kind":"analytics","name":"LevelNo_1"}
//   {"time":…,"kind":"attribution","name":"Level - 1","parameters":{"Opened":"Opened"}}
// written and flushed at once (fire-and-forget: a file that cannot be written is said
// once and the events are dropped).

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/analytics.h"

namespace engine::desktop {

class JsonLinesFile {
 public:
  using LogFunction = std::function<void(std::string_view line)>;
  JsonLinesFile(std::filesystem::path path, LogFunction log);
  void append(std::string_view kind, std::string_view name,
              const std::map<std::string, std::string>* parameters);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  LogFunction log_;
  std::ofstream out_;
  bool failed_ = false;
};

class JsonLinesAnalytics final : public AnalyticsLogger {
 public:
  explicit JsonLinesAnalytics(std::shared_ptr<JsonLinesFile> file) : file_(std::move(file)) {}
  void log_event(std::string_view name) override;
  std::function<void(std::string_view name)> on_event;  // for a live trace

 private:
  std::shared_ptr<JsonLinesFile> file_;
};

class JsonLinesAttribution final : public AttributionTracker {
 public:
  explicit JsonLinesAttribution(std::shared_ptr<JsonLinesFile> file) : file_(std::move(file)) {}
  void track_event(std::string_view name,
                   const std::map<std::string, std::string>& parameters) override;
  std::function<void(std::string_view, const std::map<std::string, std::string>&)> on_event;

 private:
  std::shared_ptr<JsonLinesFile> file_;
};

}  // namespace engine::desktop
