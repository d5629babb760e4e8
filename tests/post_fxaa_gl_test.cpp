// Edge antialiasing (FxaaProgram): where it leaves pixels alone, which way it
// blends across an edge, and how far the edge-end search moves a pixel on a
// staircase.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "gl_harness.h"

namespace {

// Bilinear weights are not exact on every driver (llvmpipe keeps 8 bits of
// the fraction), so blends are compared to this.
constexpr float Blend = 3e-3f;

ShaderOutput RunFxaa(int w, int h, const std::vector<float>& rgba) {
  ShaderRun run;
  run.sources = {FxaaProgram};
  run.width = w;
  run.height = h;
  run.inputs = {MakeFloatTexture(w, h, rgba)};
  return RunShader(run);
}

Pixel Grey(float v, float alpha) { return {v, v, v, alpha}; }  // luma v

Pixel Mix(const Pixel& a, const Pixel& b, float t) {
  Pixel m;
  for (int c = 0; c < 4; ++c) m[c] = a[c] + (b[c] - a[c]) * t;
  return m;
}

void ExpectNear(const Pixel& got, const Pixel& want, float tolerance, const std::string& what) {
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(got[c], want[c], tolerance * std::max(1.0f, std::fabs(want[c]))) << what << ", channel " << c;
}

// A one-pixel horizontal line (row 4) across a 64 x 9 image. The contrast
// needed is 0.0833 below a brightest luma of about 0.502 and 0.166 times it
// above, on linear HDR values: below it every pixel is an exact copy, above it
// the line is smoothed. (Pixels on the image border see the black border of
// the clamping wrap mode and are left out.)
TEST(PostFxaa, BelowTheContrastThresholdEveryPixelIsAnExactCopy) {
  struct Case {
    const char* name;
    float background, line;
    bool smoothed;
  };
  const Case cases[] = {
      {"flat image", 0.6f, 0.6f, false},
      {"contrast 0.08 in the dark", 0.1f, 0.18f, false},
      {"contrast 0.1 in the dark", 0.1f, 0.2f, true},
      {"contrast 0.7 under luma 5", 4.3f, 5.0f, false},
      {"contrast 1.0 under luma 5", 4.0f, 5.0f, true},
  };
  const int w = 64, h = 9;
  for (const Case& c : cases) {
    const std::vector<float> rgba = Image(w, h, [&](int x, int y) {
      return Grey(y == 4 ? c.line : c.background, 3.0f + 0.37f * float(x) + float(y));  // distances vary
    });
    const ShaderOutput out = RunFxaa(w, h, rgba);
    ASSERT_TRUE(out.linked) << out.log;
    if (c.smoothed) {
      EXPECT_LT(out.At(32, 4)[0], c.line - 0.1f * (c.line - c.background)) << c.name;
      continue;
    }
    // The outermost pixels read the black border of the clamping wrap mode.
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) {
        const size_t i = (size_t(y) * w + x) * 4;
        ASSERT_EQ(out.At(x, y), (Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]}))
            << c.name << ": pixel " << x << ", " << y;
      }
  }
}

// The neighbours across a one-pixel line have equal luma in different
// colours, so the gradients tie: the line blends toward +y for a horizontal
// line and toward +x for a vertical one, by the sub-pixel share alone
// (0.75 x (20/27)^2, about 0.4115), with the distance in alpha following.
TEST(PostFxaa, AOnePixelLineBlendsTowardItsPositiveNeighbour) {
  const Pixel line = {1, 1, 1, 2};
  const Pixel positive = {0.114f, 0, 0, 10};  // luma 0.034086
  const Pixel negative = {0, 0, 0.299f, 20};  // the same luma
  const float share = 0.75f * (20.0f / 27) * (20.0f / 27);
  const int n = 64, across = 9;
  for (bool vertical : {false, true}) {
    const int w = vertical ? across : n, h = vertical ? n : across;
    const std::vector<float> rgba = Image(w, h, [&](int x, int y) {
      const int a = vertical ? x : y;
      return a == 4 ? line : a > 4 ? positive : negative;
    });
    const ShaderOutput out = RunFxaa(w, h, rgba);
    ASSERT_TRUE(out.linked) << out.log;
    // Along the middle of the line the search never reaches the image border.
    for (int i = 24; i < 40; ++i) {
      const Pixel got = vertical ? out.At(4, i) : out.At(i, 4);
      ExpectNear(got, Mix(line, positive, share), Blend,
                 std::string(vertical ? "vertical" : "horizontal") + " line at " + std::to_string(i));
    }
  }
}

// A black-over-white edge that steps down by one row: white fills rows 0..3
// left of column 15 and rows 0..2 from column 15 on (a 32 x 8 image). For the
// white pixel (13, 3) the search along the edge finds the step 2.5 texels to
// its right and runs 20.5 texels to its left without finding an end, so it is
// moved up by 0.5 - 2.5 / 23 of a texel. The dark pixel above it sees the
// same ends from the other side and moves by its small sub-pixel share
// (0.75 x (7/27)^2) only. The mirror image must give the same values, found
// through the other end.
TEST(PostFxaa, OnAStaircaseThePixelMovesByItsPlaceAlongTheEdge) {
  const int w = 32, h = 8;
  for (bool mirrored : {false, true}) {
    auto column = [&](int x) { return mirrored ? w - 1 - x : x; };
    const std::vector<float> rgba = Image(w, h, [&](int x, int y) {
      const int top = column(x) < 15 ? 3 : 2;
      return Grey(y <= top ? 1.0f : 0.0f, y <= top ? 5.0f : 50.0f);
    });
    const ShaderOutput out = RunFxaa(w, h, rgba);
    ASSERT_TRUE(out.linked) << out.log;
    const std::string name = mirrored ? "mirrored" : "plain";
    const float edge = 0.5f - 2.5f / 23;
    const float subpix = 0.75f * (7.0f / 27) * (7.0f / 27);
    ExpectNear(out.At(column(13), 3), Mix(Grey(1, 5), Grey(0, 50), edge), Blend, name + ", white pixel");
    ExpectNear(out.At(column(13), 4), Mix(Grey(0, 50), Grey(1, 5), subpix), Blend, name + ", dark pixel");
  }
}

}  // namespace
