// The window's renderer choice: an OpenGL renderer on a software rasteriser is not taken
// for a GPU.

#include "backends/desktop/window/gpu_probe.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(GpuProbe, SoftwareRasterisersAreToldFromGpus) {
  struct Case {
    std::string_view gl_renderer;
    bool software;
  };
  for (const Case& c :
       {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
        Case{"Software Rasterizer", true}, Case{"GDI Generic", true},
        Case{"Apple Software Renderer", true},
        Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false}, Case{"", false}}) {
    EXPECT_EQ(engine::desktop::names_software_rasterizer(c.gl_renderer), c.software)
        << c.gl_renderer;
  }
}

}  // namespace
