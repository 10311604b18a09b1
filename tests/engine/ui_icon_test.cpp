// The vector icons' shapes: every icon covers a part of its box and leaves its corners
// clear, cut parts erase what came before, and the edge is soft over one pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "engine/ui/icon.h"

namespace {

using engine::Icon;

struct Sample {
  Icon icon;
  float x, y;  // a point the shape covers
};

class Icons : public ::testing::TestWithParam<Sample> {};

TEST_P(Icons, CoverTheirStrokesAndLeaveTheCornersClear) {
  const Sample s = GetParam();
  EXPECT_FALSE(engine::icon_parts(s.icon).empty());
  EXPECT_GT(engine::icon_coverage(s.icon, s.x, s.y, 0.01f), 0.99f);
  for (auto [x, y] : {std::pair{0.01f, 0.01f}, {0.99f, 0.01f}, {0.01f, 0.99f}, {0.99f, 0.99f}})
    EXPECT_EQ(engine::icon_coverage(s.icon, x, y, 0.01f), 0) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Each, Icons,
    ::testing::Values(Sample{Icon::Settings, 0.5f, 0.25f}, Sample{Icon::Share, 0.28f, 0.5f},
                      Sample{Icon::Home, 0.5f, 0.3f}, Sample{Icon::Back, 0.22f, 0.5f},
                      Sample{Icon::Next, 0.78f, 0.5f}, Sample{Icon::Retry, 0.2f, 0.53f},
                      Sample{Icon::Lock, 0.3f, 0.8f}, Sample{Icon::Star, 0.5f, 0.54f},
                      Sample{Icon::Tick, 0.41f, 0.75f}, Sample{Icon::Cross, 0.5f, 0.5f},
                      Sample{Icon::SoundOn, 0.3f, 0.5f}, Sample{Icon::SoundOff, 0.77f, 0.5f},
                      Sample{Icon::MusicOn, 0.29f, 0.76f}, Sample{Icon::MusicOff, 0.5f, 0.5f}),
    [](const ::testing::TestParamInfo<Sample>& test) {
      std::string name(engine::icon_name(test.param.icon));
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

TEST(Icon, CutPartsEraseWhatCameBefore) {
  // The gear's hole, the lock's keyhole and the house's door.
  EXPECT_EQ(engine::icon_coverage(Icon::Settings, 0.5f, 0.5f, 0.01f), 0);
  EXPECT_EQ(engine::icon_coverage(Icon::Lock, 0.5f, 0.62f, 0.01f), 0);
  EXPECT_EQ(engine::icon_coverage(Icon::Home, 0.5f, 0.8f, 0.01f), 0);
}

TEST(Icon, EdgeIsSoftOverOnePixel) {
  // The cross's stroke is 0.14 wide around its diagonal: half covered on its edge.
  const float edge = 0.5f + 0.07f * std::sqrt(2.0f);
  EXPECT_NEAR(engine::icon_coverage(Icon::Cross, edge, 0.5f, 0.02f), 0.5f, 0.2f);
  EXPECT_EQ(engine::icon_coverage(Icon::None, 0.5f, 0.5f, 0.01f), 0);
  EXPECT_TRUE(engine::icon_parts(Icon::None).empty());
}

}  // namespace
