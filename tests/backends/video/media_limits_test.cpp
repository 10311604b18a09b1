// The media limits: a picture past the build's size or memory limit is refused with a line
// that says its size and the limit; a PNG is judged from its header alone.

#include "backends/desktop/media_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

#include "backends/desktop/video/clip_decoder.h"
#include "backends/video/test_clips.h"

namespace engine::testing {
namespace {

using desktop::MediaLimits;

// The first 24 bytes of a PNG of width x height: its signature and IHDR's size fields.
std::string png_head(const std::string& name, std::uint32_t width, std::uint32_t height) {
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift);
  bytes += std::string("\x08\x06\0\0\0", 5);
  const std::string path = test_folder() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

struct LimitCase {
  const char* name;
  int width;
  int height;
  const char* refusal;  // empty: taken
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, APictureIsTakenOrRefusedWithItsSizeAndTheLimit) {
  const auto& c = GetParam();
  // 4096x4096 and 64 MB by default; a build may set others.
  const MediaLimits limits{.max_width = 4096, .max_height = 4096, .max_picture_bytes = 64 << 20};
  const auto refused = limits.refuse(c.width, c.height);
  const auto from_png =
      limits.refuse_png(png_head(std::string(c.name) + ".png", c.width, c.height));
  if (std::string(c.refusal).empty()) {
    EXPECT_FALSE(refused) << *refused;
    EXPECT_FALSE(from_png) << *from_png;
  } else {
    ASSERT_TRUE(refused && from_png);
    EXPECT_EQ(*refused, c.refusal);
    EXPECT_EQ(*from_png, c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Limits,
    ::testing::Values(LimitCase{"phone", 1080, 1920, ""}, LimitCase{"at_the_limit", 4096, 4096, ""},
                      LimitCase{"too_wide", 8000, 8000,
                                "a picture of 8000x8000 is larger than the limit of 4096x4096"},
                      LimitCase{"too_tall", 16, 4097,
                                "a picture of 16x4097 is larger than the limit of 4096x4096"},
                      LimitCase{"huge", 2000000000, 7,
                                "a picture of 2000000000x7 is larger than the limit of 4096x4096"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Limits, TheMemoryLimitHoldsBelowTheSizeLimit) {
  const MediaLimits limits{.max_width = 8192, .max_height = 8192, .max_picture_bytes = 64 << 20};
  const auto refused = limits.refuse(8192, 4096);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "a picture of 8192x4096 needs 128 MB, more than the limit of 64 MB");
}

TEST(Limits, AFileThatIsNotAPngIsLeftToItsDecoder) {
  const std::string path = test_folder() + "/not_a_png.png";
  std::ofstream(path, std::ios::binary) << std::string(64, 'x');
  EXPECT_FALSE(MediaLimits{}.refuse_png(path));
  EXPECT_FALSE(MediaLimits{}.refuse_png(path + ".missing"));
}

// Top-level boxes of an ISO base media file, each given by its type and the size it declares
// (a size past 32 bits is written in 64), followed by `held` bytes of it (the file may end
// before the box does).
struct Box {
  const char* type;
  std::uint64_t size;
  std::uint64_t held;
};

std::string boxes(std::initializer_list<Box> list) {
  std::string bytes;
  for (const Box& box : list) {
    const bool large = box.size > 0xffffffffu;
    std::string head;
    for (int shift = 24; shift >= 0; shift -= 8)
      head += static_cast<char>((large ? 1 : box.size) >> shift);
    head += box.type;
    if (large)
      for (int shift = 56; shift >= 0; shift -= 8) head += static_cast<char>(box.size >> shift);
    bytes += head + std::string(box.held - std::min<std::uint64_t>(box.held, head.size()), '\0');
  }
  return bytes;
}

// The bytes are made when the case runs: made at registration, tens of megabytes would be
// built in every process that lists or runs any test of the binary.
struct HeaderCase {
  const char* name;
  std::string (*bytes)();
  const char* refusal;  // empty: taken
};

class Headers : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Headers, AnMp4IsTakenOrRefusedByItsHeaderBoxesAsTheFileHoldsThem) {
  const MediaLimits limits{.max_header_bytes = 1 << 20};  // 1 MB
  const std::string bytes = GetParam().bytes();
  const auto refused = limits.refuse_mp4_header(
      static_cast<std::int64_t>(bytes.size()),
      [&](std::int64_t offset, unsigned char* out, int count) {
        const auto got =
            std::min<std::int64_t>(count, static_cast<std::int64_t>(bytes.size()) - offset);
        std::memcpy(out, bytes.data() + offset, static_cast<std::size_t>(got));
        return static_cast<int>(got);
      });
  if (std::string(GetParam().refusal).empty())
    EXPECT_FALSE(refused) << *refused;
  else
    EXPECT_EQ(refused.value_or("taken"), GetParam().refusal);
}

constexpr std::uint64_t kMb = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Files, Headers,
    ::testing::Values(
        HeaderCase{
            "moov_at_the_limit",
            [] {
              return boxes({{"ftyp", 24, 24}, {"mdat", 4 * kMb, 4 * kMb}, {"moov", kMb, kMb}});
            },
            ""},
        HeaderCase{"moov_past_the_limit",
                   [] {
                     return boxes({{"ftyp", 24, 24}, {"moov", kMb + 8, kMb + 8}, {"mdat", 64, 64}});
                   },
                   "a header box 'moov' of 1.1 MB is larger than the limit of 1.0 MB"},
        HeaderCase{
            "moov_of_64_mb",
            [] {
              return boxes({{"ftyp", 24, 24}, {"mdat", 64, 64}, {"moov", 64 * kMb, 64 * kMb}});
            },
            "a header box 'moov' of 64.0 MB is larger than the limit of 1.0 MB"},
        HeaderCase{"any_header_box_counts",
                   [] {
                     return boxes({{"ftyp", 24, 24}, {"meta", 3 * kMb, 3 * kMb}, {"moov", 64, 64}});
                   },
                   "a header box 'meta' of 3.0 MB is larger than the limit of 1.0 MB"},
        HeaderCase{"media_and_padding_do_not",
                   [] {
                     return boxes({{"ftyp", 24, 24},
                                   {"free", 2 * kMb, 2 * kMb},
                                   {"mdat", 8 * kMb, 8 * kMb},
                                   {"moov", 64, 64}});
                   },
                   ""},
        // Only what the file holds is read: a truncated moov that claims 64 MB is small.
        HeaderCase{"claimed_past_the_end",
                   [] {
                     return boxes({{"ftyp", 24, 24}, {"moov", 64 * kMb, 4096}});
                   },
                   ""},
        HeaderCase{"sixty_four_bit_size_to_the_end",
                   [] {
                     return boxes({{"ftyp", 24, 24}, {"moov", std::uint64_t{1} << 40, 2 * kMb}});
                   },
                   "a header box 'moov' of 2.0 MB is larger than the limit of 1.0 MB"},
        HeaderCase{"size_zero_runs_to_the_end",
                   [] {
                     return boxes({{"ftyp", 24, 24}, {"moov", 0, 3 * kMb}});
                   },
                   "a header box 'moov' of 3.0 MB is larger than the limit of 1.0 MB"},
        HeaderCase{"not_an_mp4", [] { return std::string(4 * kMb, 'x'); }, ""},
        HeaderCase{"a_box_too_small_to_be_one",
                   [] {
                     return boxes({{"ftyp", 4, 4096}});
                   },
                   ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Limits, TheIndexADemuxerBuildsIsHeldToTheHeaderLimitInAnyContainer) {
  // An AVI's index has an entry for every picture: 30 of them are past a limit of 10
  // entries' memory, and the clip is refused before anything is decoded.
  const std::string clip =
      test_clip({.name = "indexed.avi", .seconds = 1, .frame_rate = 30, .index_first = false});
  desktop::ClipDecoderOptions options;
  options.limits.max_header_bytes = 10 * 24;
  const auto refused = desktop::ClipDecoder::open(clip, options);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("an index of 30 entries"), std::string::npos)
      << refused.error().message;
  EXPECT_TRUE(desktop::ClipDecoder::open(clip)) << "the default limit takes it";
}

}  // namespace
}  // namespace engine::testing
