/*
 * Writes analytics and attribution events as JSON lines through a shared file object. Each logger
 * calls its observer first and then appends, so a live trace goes on even when the file cannot be
 * written.
 */
#include "backends/desktop/platform/json_lines_events.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

namespace engine::desktop {

namespace {

std::string utc_now() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace

JsonLinesFile::JsonLinesFile(std::filesystem::path path, LogFunction log)
    : path_(std::move(path)), log_(std::move(log)) {}

void JsonLinesFile::append(std::string_view kind, std::string_view name,
                           const std::map<std::string, std::string>* parameters) {
  // A failed open is final for this object: later events are dropped without another attempt or
  // message.
  if (failed_) return;
  if (!out_.is_open()) {
    // Opened at the first event, so a run without events makes no file; append mode keeps the
    // lines of earlier runs.
    out_.open(path_, std::ios::binary | std::ios::app);
    if (!out_) {
      failed_ = true;
      if (log_) log_("analytics: cannot write " + path_.string() + "; events are dropped");
      return;
    }
  }
  nlohmann::json line = {{"time", utc_now()}, {"kind", kind}, {"name", name}};
  // A null map leaves the key out, while an empty one is written as {}.
  if (parameters) line["parameters"] = *parameters;
  // Replacement characters rather than an exception for a name that is not UTF-8.
  out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // Pushes the line out of the stream's buffer, so it is not lost if the process then crashes.
  out_.flush();
}

void JsonLinesAnalytics::log_event(std::string_view name) {
  if (on_event) on_event(name);
  file_->append("analytics", name, nullptr);
}

void JsonLinesAttribution::track_event(std::string_view name,
                                       const std::map<std::string, std::string>& parameters) {
  if (on_event) on_event(name, parameters);
  file_->append("attribution", name, &parameters);
}

}  // namespace engine::desktop
