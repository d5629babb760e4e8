// The two generated textures, by their real mains: the lens dirt's tint and
// layout, the noise texture's ranges and the seamless wrap of its alpha.
#include <gtest/gtest.h>

#include <string>

#include "scene_cases.h"

namespace {

ShaderOutput LensDirt(int width, int height) {
  ShaderRun run;
  run.sources = {CommonHeader, NoiseLibrary, DistanceLibrary, LensDirtMain};
  run.width = width;
  run.height = height;
  return RunShader(run);
}

}  // namespace

// Spot centres lie in [-2, 2) of height-normalised coordinates and no spot
// reaches past 1.1 x 0.223 from its centre, so a wide strip has bare ends:
// there rgb is the haze v^8 (alpha - 1) plus the faint blue tint.
TEST(LensDirt, BareGlassShowsTheTintOverTheHazeAndSpotsElsewhere) {
  constexpr int W = 40, H = 4;
  const ShaderOutput out = LensDirt(W, H);
  ASSERT_TRUE(out.linked) << out.log;
  int spotted = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const Pixel p = out.At(x, y);
      const float bx = (2.0f * x + 1 - W) / H;
      const float haze = p[3] - 1;
      EXPECT_GE(haze, 0.0f) << x << ", " << y;
      const Pixel overHaze = {p[0] - haze, p[1] - haze, p[2] - haze, 0};
      if (std::abs(bx) > 2.5f) {
        ExpectNear(overHaze, {0.01f, 0.005f, 0.03f, 0}, 2e-6f, "bare glass at " + std::to_string(x) + ", " + std::to_string(y));
      } else if (std::abs(overHaze[0] - 0.01f) > 1e-4f || std::abs(overHaze[2] - 0.03f) > 1e-4f) {
        ++spotted;
      }
    }
  EXPECT_GT(spotted, 0) << "spots cover part of the middle";
}

// A wider screen shows more of the same layout: with the same height, pixel
// x of a 16-wide image is pixel x + 4 of a 24-wide one.
TEST(LensDirt, LayoutIsFixedInHeightNormalisedCoordinates) {
  const ShaderOutput narrow = LensDirt(16, 8), wide = LensDirt(24, 8);
  ASSERT_TRUE(narrow.linked) << narrow.log;
  ASSERT_TRUE(wide.linked) << wide.log;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      ExpectNear(narrow.At(x, y), wide.At(x + 4, y), 0, "pixel " + std::to_string(x) + ", " + std::to_string(y));
}

// Drawn twice as wide as its resolution says, the texture's second half is
// the pattern one period on: alpha repeats exactly (so the texel beyond the
// right edge continues into the left one), red does not.
TEST(NoiseTexture, AlphaWrapsSeamlesslyAndTheChannelsKeepTheirRanges) {
  ShaderRun run;
  run.sources = {CommonHeader, NoiseLibrary, DistanceLibrary, NoiseTextureMain};
  run.width = 2048;
  run.height = 2;
  run.uniforms = [](GLuint program) { SetUniform(program, "uResolution", 1024.0f, 1024.0f); };
  const ShaderOutput out = RunShader(run);
  ASSERT_TRUE(out.linked) << out.log;
  int redJumps = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 1024; ++x) {
      const Pixel p = out.At(x, y), next = out.At(x + 1024, y);
      ASSERT_EQ(p[3], next[3]) << "alpha at texel " << x << ", " << y << " and one period on";
      redJumps += p[0] != next[0];
      for (int c = 0; c < 3; ++c) {
        EXPECT_GE(p[c], 0.0f) << "channel " << c << " at " << x;
        EXPECT_LT(p[c], 1.0f) << "channel " << c << " at " << x;
      }
      EXPECT_GE(p[3], 0.0f) << x;
      EXPECT_LE(p[3], 3.0f) << x;
    }
  EXPECT_GT(redJumps, 1000) << "red is not periodic";
}
