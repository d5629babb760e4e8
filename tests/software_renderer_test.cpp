// The start-up warning about CPU renderers: which GL_RENDERER strings earn it.
#include <gtest/gtest.h>

#include "modes/player.h"

// The list pairs CPU rasterizers with GPU strings that also contain "LLVM" or "Mesa". A check that
// looked only for those words would wrongly flag the Radeon and Intel cases.
TEST(SoftwareRenderer, KnownCpuRenderersAreRecognised) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI Intel(R) swrast", true},
      {"GDI Generic", true},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"", false},
  };
  // The renderer string goes into the failure message, so a wrong verdict names the exact string
  // that caused it.
  for (const auto& c : cases) EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}
