// The separable blur (BlurProgram) and the 2 x 2 downsample
// (DownsampleProgram) of the reflection blur and the bloom pyramid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "gl_harness.h"

namespace {

const float Weights[7] = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};

struct Blur {
  float dx, dy, size, g;
};

std::string Name(const Blur& b) {
  return "direction (" + std::to_string(b.dx) + ", " + std::to_string(b.dy) + ") size " + std::to_string(b.size) +
         " g " + std::to_string(b.g);
}

ShaderOutput RunBlur(const Blur& b, int w, int h, const std::vector<float>& rgba) {
  ShaderRun run;
  run.sources = {BlurProgram};
  run.width = w;
  run.height = h;
  run.inputs = {MakeFloatTexture(w, h, rgba)};
  run.uniforms = [b](GLuint program) {
    SetUniform(program, "uDirection", b.dx, b.dy);
    SetUniform(program, "uBlurSize", b.size);
    SetUniform(program, "g", b.g);
  };
  return RunShader(run);
}

void ExpectNear(const Pixel& got, const Pixel& want, float tolerance, const std::string& what) {
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(got[c], want[c], tolerance * std::max(1.0f, std::fabs(want[c]))) << what << ", channel " << c;
}

TEST(PostBlur, ConstantImageStaysConstantAwayFromTheBorder) {
  const Pixel value = {0.75f, 3.5f, 0.0f, 0.7f};  // alpha 0.7 makes the g 1 spacing fractional
  const int w = 32, h = 32;
  const std::vector<float> rgba = Image(w, h, [&](int, int) { return value; });
  for (const Blur& b : {Blur{1, 0, 2, 0}, Blur{0, 1, 3, 0}, Blur{1, 0, 3, 1}, Blur{0, 1, 2, 1}}) {
    const ShaderOutput out = RunBlur(b, w, h, rgba);
    ASSERT_TRUE(out.linked) << out.log;
    for (int y = 10; y < 22; ++y)
      for (int x = 10; x < 22; ++x) ExpectNear(out.At(x, y), value, 1e-6f, Name(b));
  }
}

// A single red texel on a row (or column) of constant alpha: each output
// texel shows the weight of the tap that lands on the impulse, so the
// spacing and the weights are read off directly.
TEST(PostBlur, ImpulseResponseHasTheSevenWeightsAtTheTapSpacing) {
  struct Case {
    Blur blur;
    float alpha;
    int spacing;  // texels between taps
  };
  const Case cases[] = {
      {{1, 0, 2, 0}, 0.5f, 2},  // g 0: alpha has no influence
      {{0, 1, 3, 0}, 0.5f, 3},
      {{1, 0, 2, 1}, 0.5f, 1},  // g 1: spacing 2 x 0.5
      {{0, 1, 3, 1}, 2.0f, 6},
  };
  const int n = 48, at = 24;
  for (const Case& c : cases) {
    const bool vertical = c.blur.dy != 0;
    const int w = vertical ? 1 : n, h = vertical ? n : 1;
    const std::vector<float> rgba = Image(w, h, [&](int x, int y) {
      return Pixel{(vertical ? y : x) == at ? 1.0f : 0.0f, 0, 0, c.alpha};
    });
    const ShaderOutput out = RunBlur(c.blur, w, h, rgba);
    ASSERT_TRUE(out.linked) << out.log;
    for (int i = 0; i < n; ++i) {
      const int offset = at - i;
      float want = 0;
      if (offset % c.spacing == 0 && std::abs(offset / c.spacing) <= 3) want = Weights[3 + offset / c.spacing];
      const Pixel p = vertical ? out.At(0, i) : out.At(i, 0);
      EXPECT_NEAR(p[0], want, 1e-6f) << Name(c.blur) << ", alpha " << c.alpha << ", texel " << i;
      if (i >= 3 * c.spacing && i < n - 3 * c.spacing) {  // the border blends in black
        EXPECT_NEAR(p[3], c.alpha, 1e-6f) << Name(c.blur) << ": alpha is blurred like colour, texel " << i;
      }
    }
  }
}

TEST(PostBlur, ScaledSpacingReturnsATexelWithAlphaZeroUnchanged) {
  const int w = 16, h = 16;
  const std::vector<float> rgba = Image(w, h, [](int x, int y) {
    const bool centre = x == 8 && y == 8;
    return Pixel{float(x) * 0.37f, float(y) * 1.9f, float(x * y % 7), centre ? 0.0f : 1.0f + float(x % 3)};
  });
  for (const Blur& b : {Blur{1, 0, 2, 1}, Blur{0, 1, 3, 1}}) {
    const ShaderOutput out = RunBlur(b, w, h, rgba);
    ASSERT_TRUE(out.linked) << out.log;
    const size_t i = (8 * w + 8) * 4;
    ExpectNear(out.At(8, 8), Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]}, 1e-6f, Name(b));
  }
}

TEST(PostDownsample, AveragesTheCoveredBlockAndNeverReadsAnOddLastRowOrColumn) {
  const int w = 5, h = 3;  // halves to 2 x 1: column 4 and row 2 are never read
  const std::vector<float> rgba = Image(w, h, [](int x, int y) {
    if (x == 4 || y == 2) return Pixel{1e6f, 1e6f, 1e6f, 1e6f};
    return Pixel{float(x), float(y), float(x * 10 + y), float(x + 1) * float(y + 2)};
  });
  ShaderRun run;
  run.sources = {DownsampleProgram};
  run.width = 2;
  run.height = 1;
  run.inputs = {MakeFloatTexture(w, h, rgba)};
  const ShaderOutput out = RunShader(run);
  ASSERT_TRUE(out.linked) << out.log;
  // Block (0..1, 0..1): x 0.5, y 0.5, 10x + y 5.5, (x + 1)(y + 2) = (2 + 4 + 3 + 6) / 4.
  EXPECT_EQ(out.At(0, 0), (Pixel{0.5f, 0.5f, 5.5f, 3.75f}));
  // Block (2..3, 0..1): (6 + 8 + 9 + 12) / 4.
  EXPECT_EQ(out.At(1, 0), (Pixel{2.5f, 0.5f, 25.5f, 8.75f}));
}

}  // namespace
