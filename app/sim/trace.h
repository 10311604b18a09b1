#pragma once

// The simulator's trace: one event a line, `T KIND DETAIL`, T the simulated seconds since
// the first `launch` with three decimals. The format is documented in docs/scripting.md and
// kept stable: tests and content tools compare traces byte for byte.

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/observer.h"
#include "engine/text_escape.h"

namespace engine {
class Engine;
}

namespace sim {

// Free text on one trace line, escaped as on the log (engine/text_escape.h): \ becomes \\,
// CR \r, LF \n, tab \t, other control characters \xNN or \u00NN.
inline std::string escape(std::string_view text) {
  return engine::escape_text(text);
}
// Seconds with three decimals ("3.017").
std::string format_seconds(double seconds);
// The shortest text that reads back as the same float ("0.5", "1", "0.1").
std::string format_float(float value);
// `NAME K=V …`, parameters in key order, every piece escaped.
std::string attribution_detail(std::string_view name,
                               const std::map<std::string, std::string>& parameters);

class TraceWriter {
 public:
  // `now` gives the simulated seconds since the first launch at the moment of a write.
  TraceWriter(std::ostream& out, std::function<double()> now);

  // Writes `T KIND DETAIL` (or `T KIND` when the detail is empty). The detail is written
  // as given: callers escape free text.
  void write(std::string_view kind, std::string_view detail = {});
  void flush() { out_.flush(); }

 private:
  std::ostream& out_;
  std::function<double()> now_;
};

// Follows one engine (one simulated process): its log lines and what its observers see.
// Detaches itself when destroyed, so the end of a process is not traced as a teardown.
class EngineTrace final : public engine::EngineObserver {
 public:
  using LogListener = std::function<void(std::string_view line)>;

  // `on_log` also sees every log line (the runner matches `until log` against them).
  EngineTrace(engine::Engine& engine, TraceWriter& trace, LogListener on_log);
  ~EngineTrace() override;
  EngineTrace(const EngineTrace&) = delete;
  EngineTrace& operator=(const EngineTrace&) = delete;

  void on_set_active(const engine::GameObject& object, bool active) override;
  // Display images (raw images: the clip slots, the intro, the tail end) shown or hidden.
  void on_set_enabled(const engine::Component& component, bool enabled) override;
  void on_scene_loaded(std::string_view name) override;
  void on_audio_play(const engine::AudioSource& source) override;
  void on_video_play(const engine::VideoPlayer& player, std::string_view what) override;
  void on_video_stop(const engine::VideoPlayer& player) override;

 private:
  engine::Engine& engine_;
  TraceWriter& trace_;
  LogListener on_log_;
  int listener_id_ = 0;
};

}  // namespace sim
