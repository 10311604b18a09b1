#include "content/sample_content.h"

#include <gtest/gtest.h>

#include <random>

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
  static const std::filesystem::path dir = [] {
    std::random_device random;
    auto path = std::filesystem::temp_directory_path() / ("glimmerfen-sample-" + std::to_string(random()));
    MakeOptions options;
    options.sample = tiny_options();
    auto summary = make_content(path, options, {});
    EXPECT_TRUE(summary.failures.empty()) << summary.failures.front();
    // Removed when the test program ends.
    static struct Remover {
      std::filesystem::path path;
      ~Remover() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    } remover{path};
    return path;
  }();
  return dir;
}

}  // namespace content::testing
