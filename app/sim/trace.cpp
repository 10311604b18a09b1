/*
 * Turns what happens in one running engine into trace lines. EngineTrace registers itself as an
 * observer and as a log listener; its callbacks build an escaped detail and pass it to
 * TraceWriter::write, which puts the time in front and ends the line. The engine and the writer
 * are held by reference, so both must outlive the EngineTrace.
 */
#include "sim/trace.h"

#include <cstdio>

#include "engine/engine.h"
#include "engine/media/audio_source.h"
#include "engine/media/video_player.h"
#include "engine/portable/charconv.h"
#include "engine/ui/raw_image.h"

namespace sim {

// Everything below half a millisecond, negatives included, becomes 0: -0.0001 gives "0.000", while
// 0.0006 rounds up to "0.001".
std::string format_seconds(double seconds) {
  if (seconds < 0.0005) seconds = 0;  // never "-0.000"
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
  return buffer;
}

std::string format_float(float value) {
  return engine::portable::shortest_text(value);
}

std::string attribution_detail(std::string_view name,
                               const std::map<std::string, std::string>& parameters) {
  // The map iterates in key order, so b=2 and a=1 under the name x give "x a=1 b=2" whichever was
  // inserted first.
  std::string out = escape(name);
  for (const auto& [key, value] : parameters) out += " " + escape(key) + "=" + escape(value);
  return out;
}

// [SECTION] TraceWriter -------------------------------------------------------------------

TraceWriter::TraceWriter(std::ostream& out, std::function<double()> now)
    : out_(out), now_(std::move(now)) {}

void TraceWriter::write(std::string_view kind, std::string_view detail) {
  out_ << format_seconds(now_()) << ' ' << kind;
  if (!detail.empty()) out_ << ' ' << detail;
  out_ << '\n';
}

// [SECTION] EngineTrace -------------------------------------------------------------------

EngineTrace::EngineTrace(engine::Engine& engine, TraceWriter& trace, LogListener on_log)
    : engine_(engine), trace_(trace), on_log_(std::move(on_log)) {
  engine_.add_observer(this);
  // The trace gets the line first and escaped; on_log_, which may be empty, then gets it raw.
  listener_id_ = engine_.logger().add_listener([this](std::string_view line) {
    trace_.write("log", escape(line));
    if (on_log_) on_log_(line);
  });
}

EngineTrace::~EngineTrace() {
  // The listener's lambda captures `this`, so it must be gone before the members are.
  engine_.logger().remove_listener(listener_id_);
  engine_.remove_observer(this);
}

void EngineTrace::on_set_active(const engine::GameObject& object, bool active) {
  trace_.write("active", escape(object.path()) + (active ? " 1" : " 0"));
}

void EngineTrace::on_set_enabled(const engine::Component& component, bool enabled) {
  if (!dynamic_cast<const engine::RawImage*>(&component)) return;
  trace_.write("display", escape(component.game_object().path()) + (enabled ? " 1" : " 0"));
}

void EngineTrace::on_scene_loaded(std::string_view name) {
  trace_.write("scene", escape(name));
}

void EngineTrace::on_audio_play(const engine::AudioSource& source) {
  trace_.write("sound", escape(source.game_object().path()));
}

void EngineTrace::on_video_play(const engine::VideoPlayer& player, std::string_view what) {
  trace_.write("video", escape(player.game_object().path()) + " play " + escape(what));
}

void EngineTrace::on_video_stop(const engine::VideoPlayer& player) {
  trace_.write("video", escape(player.game_object().path()) + " stop");
}

}  // namespace sim
