#pragma once

// An engine on the fixed 1/60 s clock with the headless video backend, a table of files
// for file-location playback, and recorders for log lines and media notifications.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/timed_video.h"
#include "engine/engine.h"
#include "engine/media/audio_source.h"
#include "engine/media/media_system.h"
#include "engine/media/video_player.h"

namespace engine::testing {
using namespace engine::common;

// Records media notifications as "play:<what>", "stop" and "sound:<clip>".
class MediaRecorder final : public EngineObserver {
 public:
  std::vector<std::string> events;
  void on_video_play(const VideoPlayer&, std::string_view what) override {
    events.push_back("play:" + std::string(what));
  }
  void on_video_stop(const VideoPlayer&) override { events.push_back("stop"); }
  void on_audio_play(const AudioSource& source) override {
    events.push_back("sound:" + (source.clip ? source.clip->name : std::string("?")));
  }
};

class MediaTest : public ::testing::Test {
 protected:
  // Declared before the engine, which reads them while it runs and while it is torn down.
  std::vector<std::string> lines;
  std::map<std::string, VideoClip, std::less<>> files;
  MediaRecorder recorder;
  Engine engine{headless_platform()};

  MediaTest() {
    engine.logger().add_listener([this](std::string_view line) { lines.emplace_back(line); });
    engine.add_observer(&recorder);
  }

  Platform headless_platform() {
    Platform platform;
    platform.video = common::make_timed_video_backend([this](std::string_view url) {
      auto it = files.find(url);
      return it == files.end() ? std::nullopt : std::optional<VideoClip>(it->second);
    });
    return platform;
  }

  static std::shared_ptr<VideoClip> clip(std::string name, long frame_count,
                                         double frame_rate = 30) {
    return std::make_shared<VideoClip>(VideoClip{std::move(name), frame_rate, frame_count, {}});
  }

  VideoPlayer& player_for(std::shared_ptr<VideoClip> video, bool looping = false) {
    auto& player = engine.create_object("player").add_component<VideoPlayer>();
    player.clip = std::move(video);
    player.set_looping(looping);
    return player;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step();
  }

  long log_lines_containing(std::string_view text) const {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
};

}  // namespace engine::testing
