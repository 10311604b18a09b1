#pragma once

// The sample content at a tiny size, made once per test run and shared by the tests that
// read it (nothing may change it; a test that breaks an asset writes its copy elsewhere).

#include <filesystem>

#include "tools/content/sample_media.h"

namespace content::testing {

// 64×112 at 5 fps, sound at 8 kHz (as the fixture in tests/CMakeLists.txt makes it).
const SampleOptions& tiny_options();
// The folder, made at the first call.
const std::filesystem::path& tiny_sample();

}  // namespace content::testing
