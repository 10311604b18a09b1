// The FFmpeg video backend's figures, each taken in a process of its own by
// bench/video_figures, on a clip file named on the command line:
//
//   first-picture CLIP   from play() on a prerolled player to its picture being presentable
//                        (the engine's step that runs the play included), median of 20
//   cold-open CLIP       opening a stream to its first decoded picture, median of 10
//   decode CLIP          decoding every picture of the clip as fast as it goes
//   two-players CLIP S   two looping players in real time for S seconds: CPU per wall second
//   sound-drift CLIP     a clip with sound played to its end in real time through the sound
//                        device (SDL's disk driver at its real-time pace in bench/run): the
//                        largest gap between picture and sound
//
// Prints `figure NAME VALUE` lines.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/desktop/audio/desktop_sound.h"
#include "backends/desktop/video/ffmpeg_video.h"
#include "engine/clock.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/media/video_player.h"

namespace {

using Clock = std::chrono::steady_clock;
using engine::desktop::FfmpegVideoBackend;
using engine::desktop::FfmpegVideoOptions;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

engine::Engine make_engine(FfmpegVideoOptions options = {}) {
  engine::Platform platform;
  platform.video = std::make_unique<FfmpegVideoBackend>(options);
  return engine::Engine(std::move(platform), std::make_unique<engine::RealClock>());
}

int first_picture(const std::string& clip) {
  engine::Engine engine = make_engine();
  auto& player = engine.create_object("player").add_component<engine::VideoPlayer>();
  player.source = engine::VideoSource::Url;
  player.url = clip;
  engine.step();  // wakes the player; its media phase prerolls the stream
  std::vector<double> samples;
  for (int run = 0; run < 20; ++run) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the preroll is done
    const auto start = Clock::now();
    player.play();
    engine.step();
    if (!player.picture()) {
      std::fprintf(stderr, "first-picture: no picture in the frame after play\n");
      return 1;
    }
    samples.push_back(ms_since(start));
    player.stop();  // rewinds and prerolls again
  }
  std::printf("figure video_first_picture_ms %.3f\n", median(samples));
  return 0;
}

int cold_open(const std::string& clip) {
  FfmpegVideoBackend backend;
  std::vector<double> samples;
  for (int run = 0; run < 11; ++run) {
    const auto start = Clock::now();
    auto stream = backend.open_url(clip);
    engine::desktop::wait_until_prerolled(*stream);
    if (!stream->error().empty()) {
      std::fprintf(stderr, "cold-open: %s\n", std::string(stream->error()).c_str());
      return 1;
    }
    if (run > 0) samples.push_back(ms_since(start));  // the first run warms the file cache
  }
  std::printf("figure video_cold_open_ms %.3f\n", median(samples));
  return 0;
}

int decode(const std::string& clip) {
  FfmpegVideoOptions options;
  options.wait_for_pictures = true;  // every picture, as fast as the decoder goes
  FfmpegVideoBackend backend(options);
  auto stream = backend.open_url(clip);
  // As the ffmpeg tool's own time, from the opened file on (the first picture included).
  engine::desktop::wait_until_prerolled(*stream);
  const auto start = Clock::now();
  const double step = 1.0 / stream->frame_rate();
  stream->advance(0);
  long pictures = 1;
  while (!stream->reached_end()) {
    const long before = stream->frame();
    stream->advance(step);
    if (stream->frame() != before) ++pictures;
  }
  const double seconds = ms_since(start) / 1000;
  std::printf("figure decode_s %.4f\n", seconds);
  std::printf("figure decode_pictures %ld\n", pictures);
  std::printf("figure decode_fps %.1f\n", pictures / seconds);
  return 0;
}

int two_players(const std::string& clip, double seconds) {
  engine::Engine engine = make_engine();
  std::vector<engine::VideoPlayer*> players;
  for (const char* name : {"idelvid", "idelvid02"}) {
    auto& player = engine.create_object(name).add_component<engine::VideoPlayer>();
    player.source = engine::VideoSource::Url;
    player.url = clip;
    player.set_looping(true);
    players.push_back(&player);
  }
  engine.step();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (auto* player : players) player->play();
  const double cpu_start = cpu_seconds();
  const auto start = Clock::now();
  auto next = start;
  const auto frame = std::chrono::microseconds(16667);
  while (ms_since(start) < seconds * 1000) {
    next += frame;
    engine.step();
    std::this_thread::sleep_until(next);
  }
  const double wall = ms_since(start) / 1000;
  const auto* backend = static_cast<FfmpegVideoBackend*>(engine.platform().video.get());
  std::printf("figure two_players_decode_core_fraction %.3f\n", (cpu_seconds() - cpu_start) / wall);
  std::printf("figure two_players_late_frames %llu\n",
              static_cast<unsigned long long>(backend->counters().late_frames));
  return 0;
}

int sound_drift(const std::string& clip) {
  engine::desktop::DesktopSound sound([](std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  if (!sound.has_device()) return 1;
  FfmpegVideoOptions options;
  options.mixer = &sound.mixer();
  engine::Engine engine = make_engine(options);
  auto& player = engine.create_object("player").add_component<engine::VideoPlayer>();
  player.source = engine::VideoSource::Url;
  player.url = clip;
  engine.step();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  player.play();
  auto next = Clock::now();
  const auto frame = std::chrono::microseconds(16667);
  bool ended = false;
  player.add_loop_point_handler([&](engine::VideoPlayer&) { ended = true; });
  while (!ended) {
    next += frame;
    engine.step();
    std::this_thread::sleep_until(next);
  }
  const auto* backend = static_cast<FfmpegVideoBackend*>(engine.platform().video.get());
  std::printf("figure video_sound_drift_ms %.1f\n", backend->counters().sound_drift_max_s * 1000);
  std::printf("figure video_sound_clip_s %.1f\n", player.length());
  std::printf("figure video_sound_late_frames %llu\n",
              static_cast<unsigned long long>(backend->counters().late_frames));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr, "usage: %s first-picture|cold-open|decode|two-players|sound-drift CLIP [SECONDS]\n",
        argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  const std::string clip = argv[2];
  if (command == "first-picture") return first_picture(clip);
  if (command == "cold-open") return cold_open(clip);
  if (command == "decode") return decode(clip);
  if (command == "sound-drift") return sound_drift(clip);
  if (command == "two-players") return two_players(clip, argc > 3 ? std::atof(argv[3]) : 10);
  std::fprintf(stderr, "unknown command %s\n", command.c_str());
  return 2;
}
