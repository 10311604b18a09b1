// Sound whose header lies about its frames: an AAC header flipped to declare 24 channels
// at 32 kHz over a mono stream once crashed the game in the resampler (it was set up from
// the declaration and read 24 planes from a frame's 8 plane pointers). Every way a sound
// reaches the mixer (a sound clip, a video's track 0) converts what the frames really hold.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "backends/desktop/audio/sound_clips.h"
#include "backends/desktop/video/clip_decoder.h"
#include "backends/video/test_clips.h"

namespace engine::testing {
namespace {

// (A mono stream of silence, which the AAC decoder takes as the first element of a 22.2
// layout and decodes into frames of 24 channels.)
// A copy of `path` whose AAC AudioSpecificConfig (the two bytes after the MP4 descriptor
// tag 5) declares object type 2 with `rate_index` and `channel_config`.
std::string with_declared_audio(const std::string& path, const std::string& name, int rate_index,
                                int channel_config) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string tag("\x05\x80\x80\x80", 4);
  const auto at = bytes.find(tag);
  EXPECT_NE(at, std::string::npos) << "no AudioSpecificConfig in " << path;
  if (at == std::string::npos) return path;
  const unsigned config =
      (2u << 11) | (unsigned(rate_index) << 7) | (unsigned(channel_config) << 3);
  bytes[at + 5] = static_cast<char>(config >> 8);
  bytes[at + 6] = static_cast<char>(config & 0xff);
  const std::string out = test_folder() + "/" + name;
  std::ofstream(out, std::ios::binary) << bytes;
  return out;
}

bool all_finite(std::span<const float> samples) {
  for (float sample : samples)
    if (!std::isfinite(sample) || std::abs(sample) > 8) return false;
  return true;
}

struct Declared {
  std::string name;
  int rate_index;      // 5: 32 kHz, 3: 48 kHz
  int channel_config;  // 13: 24 channels, 7: 8, 1: 1
};

class LyingHeader : public ::testing::TestWithParam<Declared> {};

TEST_P(LyingHeader, ASoundClipDecodesWhatItsFramesHold) {
  const auto& declared = GetParam();
  const std::string clean = test_clip({.name = "quiet8k.m4a",
                                       .sound = true,
                                       .silent = true,
                                       .picture = false,
                                       .extra = "-ac 1 -ar 8000"});
  const std::string path = with_declared_audio(clean, "lying_" + declared.name + ".m4a",
                                               declared.rate_index, declared.channel_config);
  auto decoded = desktop::decode_sound_file(path);  // before the fix: SIGSEGV here
  if (decoded) {
    EXPECT_FALSE(decoded.value()->empty());
    EXPECT_TRUE(all_finite(*decoded.value()));
  } else {
    EXPECT_FALSE(decoded.error().message.empty());
  }
}

TEST_P(LyingHeader, AClipsSoundTrackDecodesWhatItsFramesHold) {
  const auto& declared = GetParam();
  const std::string clean = test_clip({.name = "quiet8k.mp4",
                                       .seconds = 1,
                                       .sound = true,
                                       .silent = true,
                                       .extra = "-ac 1 -ar 8000"});
  const std::string path = with_declared_audio(clean, "lying_" + declared.name + ".mp4",
                                               declared.rate_index, declared.channel_config);
  std::vector<float> heard;
  desktop::ClipDecoderOptions options;
  options.audio = [&](std::span<const float> samples) {
    heard.insert(heard.end(), samples.begin(), samples.end());
  };
  auto opened = desktop::ClipDecoder::open(path, std::move(options));
  ASSERT_TRUE(opened) << opened.error().message;
  auto& decoder = *opened.value();
  int pictures = 0;
  while (decoder.next()) ++pictures;  // before the fix: SIGSEGV here
  EXPECT_EQ(pictures, 30);            // the pictures are untouched by the sound's damage
  EXPECT_TRUE(all_finite(heard));
}

INSTANTIATE_TEST_SUITE_P(Declarations, LyingHeader,
                         ::testing::Values(Declared{"24ch_32k", 5, 13}, Declared{"8ch_48k", 3, 7},
                                           Declared{"mono_32k", 5, 1}),
                         [](const auto& test) { return test.param.name; });

// A WAV whose INFO list claims some 4 GB and holds a tag of 1.8 GB in its 1 KB: the demuxer
// once zeroed the whole tag's memory before finding the file too short for it.
std::string wav_with_lying_info_list() {
  auto u32 = [](std::uint32_t value) {
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
  };
  const std::string format = std::string("\x01\x00\x01\x00", 4) + u32(8000) + u32(16000) +
                             std::string("\x02\x00\x10\x00", 4);
  const std::string samples(800, '\x10');
  const std::string body = "WAVE" + std::string("fmt ") + u32(16) + format + "LIST" +
                           u32(0xffffffe9) + "INFO" + "ISFT" + u32(0x70000000) + "lying" + "data" +
                           u32(samples.size()) + samples;
  return "RIFF" + u32(body.size()) + body;
}

// The peak memory of `work` run in a child process, in MB.
template <class Work>
long child_peak_megabytes(Work work) {
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the decode did not end";
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss / 1024;
}

TEST(HostileSound, AHeaderClaimingGigabytesTakesNoMoreThanItsPicturesMight) {
  const std::string bytes = wav_with_lying_info_list();
  const long megabytes = child_peak_megabytes([&] {
    auto decoded = desktop::decode_sound_bytes(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!decoded && decoded.error().message.empty()) _exit(1);
  });
  EXPECT_LT(megabytes, 600) << "before the fix: some 1,900 MB";
}

}  // namespace
}  // namespace engine::testing
