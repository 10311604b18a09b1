#include "content/sample_content.h"

#include <gtest/gtest.h>

#include "tools/content/make_content.h"

namespace content::testing {

const SampleOptions& tiny_options() {
  static const SampleOptions options = [] {
    SampleOptions o;
    o.width = 64;
    o.height = 112;
    o.fps = 5;
    o.sample_rate = 8000;
    return o;
  }();
  return options;
}

const std::filesystem::path& tiny_sample() {
  // Made by the test run's fixture; a run by hand makes it here (and later runs find it up
  // to date), with the same options as the fixture.
  static const std::filesystem::path dir = [] {
    std::filesystem::path path = GLIMMERFEN_TINY_SAMPLE;
    MakeOptions options;
    options.sample = tiny_options();
    auto summary = make_content(path, options, {});
    EXPECT_TRUE(summary && summary->failures.empty());
    return path;
  }();
  return dir;
}

}  // namespace content::testing
