// The mixer's voices mixed directly, and the whole sound path through SDL's "disk" audio
// driver, whose written samples are read back.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/desktop/audio/desktop_sound.h"
#include "backends/desktop/video/ffmpeg_video.h"
#include "backends/video/test_clips.h"

namespace engine::testing {
namespace {

using desktop::AudioMixer;
using desktop::kRampFrames;
using desktop::Samples;

std::shared_ptr<const Samples> constant(float value, std::size_t frames) {
  return std::make_shared<const Samples>(frames * 2, value);
}

std::vector<float> mix(AudioMixer& mixer, std::size_t frames) {
  std::vector<float> out(frames * 2);
  mixer.mix(out);
  return out;
}

float peak(const std::vector<float>& samples, std::size_t from = 0) {
  float most = 0;
  for (std::size_t i = from; i < samples.size(); ++i) most = std::max(most, std::abs(samples[i]));
  return most;
}

TEST(Mixer, StartsStopsAndGainChangesRampInsteadOfJumping) {
  AudioMixer mixer;
  const auto voice = mixer.play(constant(0.5f, 48000), 1.0f, false);
  auto out = mix(mixer, 512);
  EXPECT_LT(out[0], 0.01f);                         // starts from silence
  EXPECT_FLOAT_EQ(out[2 * kRampFrames + 2], 0.5f);  // full after the 5 ms ramp
  for (std::size_t i = 2; i < 2 * kRampFrames; i += 2) EXPECT_GE(out[i], out[i - 2]);

  mixer.set_gain(voice, 0.25f);
  out = mix(mixer, 512);
  EXPECT_GT(out[0], 0.4f);  // still on its way down
  EXPECT_FLOAT_EQ(out.back(), 0.125f);

  mixer.stop(voice);
  EXPECT_FALSE(mixer.playing(voice));
  out = mix(mixer, 512);
  EXPECT_GT(out[0], 0.1f);
  EXPECT_FLOAT_EQ(out.back(), 0.0f);
  out = mix(mixer, 512);
  EXPECT_EQ(peak(out), 0.0f);  // gone
}

TEST(Mixer, VoicesAddUpAndALoopWrapsWithoutAGap) {
  AudioMixer mixer;
  mixer.play(constant(0.25f, 100), 1.0f, true);
  mixer.play(constant(0.25f, 48000), 1.0f, false);
  mix(mixer, 512);  // past the ramps
  const auto out = mix(mixer, 512);
  for (float sample : out) ASSERT_FLOAT_EQ(sample, 0.5f);
}

// [SECTION] Through the disk driver

// Runs SDL's "disk" audio driver into a file: one 1024-frame buffer a millisecond, about
// 20 times real time, so a test hears a second of sound in some 50 ms.
class DiskAudio {
 public:
  explicit DiskAudio(const std::string& name) : path_(test_folder() + "/" + name) {
    std::filesystem::remove(path_);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  ~DiskAudio() { unsetenv("SDL_AUDIODRIVER"); }

  std::uintmax_t size() const {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path_, error);
    return error ? 0 : bytes;
  }
  // Waits until the device has written `frames` more stereo frames than `from` bytes.
  void wait_for(std::uintmax_t from, std::size_t frames) const {
    const auto bytes = from + frames * 2 * sizeof(float);
    for (int tries = 0; tries < 20000 && size() < bytes; ++tries) SDL_Delay(1);
  }
  // Every sample written (read once the device is closed).
  std::vector<float> samples() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<float> out(size() / sizeof(float));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size() * 4));
    return out;
  }

 private:
  std::string path_;
};

// Plays a clip with a tone on track 0 at the given mute and volume; returns the loudest
// sample the device wrote.
float played_peak(bool mute, float volume, const std::string& name) {
  DiskAudio disk(name);
  std::vector<std::string> lines;
  desktop::DesktopSound sound([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_TRUE(sound.has_device());
  EXPECT_TRUE(lines.empty());
  desktop::FfmpegVideoOptions options;
  options.mixer = &sound.mixer();
  options.wait_for_pictures = true;  // each advance has its picture, and the sound before it
  desktop::FfmpegVideoBackend backend(options);
  auto stream = backend.open_url(test_clip({.name = "tone.mp4", .seconds = 1, .sound = true}));
  stream->set_track_audio(0, mute, volume);
  desktop::wait_until_prerolled(*stream);
  const auto from = disk.size();
  stream->advance(0);  // frame 0: the sound starts
  for (int i = 0; i < 20; ++i) stream->advance(1.0 / 60);
  disk.wait_for(from, 48000);  // a second of device time: all that sound has been mixed
  stream.reset();
  return peak(disk.samples());
}

TEST(MixerDisk, TrackZeroPlaysAtItsVolumeAndNotAtAllWhenMuted) {
  const float full = played_peak(false, 1.0f, "full.raw");
  const float quarter = played_peak(false, 0.25f, "quarter.raw");
  const float muted = played_peak(true, 1.0f, "muted.raw");
  EXPECT_GT(full, 0.05f);  // the tone is there
  EXPECT_NEAR(quarter / full, 0.25f, 0.02f);
  EXPECT_EQ(muted, 0.0f);
}

TEST(MixerDisk, AudioSourcesPlayTheirDecodedClip) {
  DiskAudio disk("source.raw");
  desktop::DesktopSound sound([](std::string_view) {});
  const std::string path = test_clip({.name = "tone.m4a", .sound = true, .picture = false});
  auto decoded = desktop::decode_sound_file(path);
  ASSERT_TRUE(decoded) << decoded.error().message;
  const auto samples = decoded.value();
  EXPECT_NEAR(samples->size() / 2.0 / desktop::kMixRate, 1.0, 0.05);  // 48 kHz stereo
  const auto voice = sound.mixer().play(samples, 0.5f, false);
  for (int tries = 0; tries < 20000 && sound.mixer().playing(voice); ++tries) SDL_Delay(1);
  const float heard = peak(disk.samples());
  EXPECT_NEAR(heard, 0.5f * peak(*samples), 0.01f);
}

TEST(SoundClips, DecodedOffTheMainThreadOnceAndAnUnreadableFileSaidOnce) {
  std::vector<std::string> lines;
  desktop::SoundClips clips([&](std::string_view line) { lines.emplace_back(line); });
  const std::string path = test_clip({.name = "tone.m4a", .sound = true, .picture = false});

  // The samples come with the next collect on the main thread, never from `get` itself.
  auto pending = clips.get(path);
  auto again = clips.get(path);
  EXPECT_FALSE(desktop::ready(pending));
  clips.finish();
  ASSERT_TRUE(desktop::ready(pending) && desktop::ready(again));
  const auto samples = pending.get();
  ASSERT_TRUE(samples);
  EXPECT_EQ(again.get(), samples);  // one decode for both
  EXPECT_NEAR(samples->size() / 2.0 / desktop::kMixRate, 1.0, 0.05);
  EXPECT_TRUE(desktop::ready(clips.get(path)));  // kept while someone holds it

  const std::string missing = path + ".missing";
  auto none = clips.get(missing);
  clips.finish();
  ASSERT_TRUE(desktop::ready(none));
  EXPECT_EQ(none.get(), nullptr);
  auto none_again = clips.get(missing);
  clips.finish();
  EXPECT_TRUE(desktop::ready(none_again) && !none_again.get());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(missing), std::string::npos);
}

TEST(MixerDisk, NoDeviceMeansSilenceAndOneLogLine) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::vector<std::string> lines;
  {
    desktop::DesktopSound sound([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_FALSE(sound.has_device());
    EXPECT_FALSE(sound.mixer().device_running());
  }
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("playing silent"), std::string::npos);
}

}  // namespace
}  // namespace engine::testing
