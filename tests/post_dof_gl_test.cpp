// Depth of field (DofLibrary with DofVerticalMain and DofHexMain): the copy
// that the production's zero focus settings make of it, the blur diameter,
// and the gathers once a focus is set.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "gl_harness.h"
#include "engine/program_assembly.h"

namespace {

struct Focus {
  float sharpDist = 0, sharpRange = 0, blurFalloff = 0, maxBlur = 0;  // the production's values
};

ShaderOutput RunPass(const char* main, const Focus& focus, int w, int h, const std::vector<float>& rgba,
                     bool nearest = false) {
  ShaderRun run;
  run.sources = {DofLibrary, main};
  run.width = w;
  run.height = h;
  run.inputs = {MakeFloatTexture(w, h, rgba)};
  if (nearest) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  run.uniforms = [focus](GLuint program) {
    SetUniform(program, "uSeconds", 37.25f);
    SetUniform(program, "uSharpDist", focus.sharpDist);
    SetUniform(program, "uSharpRange", focus.sharpRange);
    SetUniform(program, "uBlurFalloff", focus.blurFalloff);
    SetUniform(program, "uMaxBlur", focus.maxBlur);
  };
  return RunShader(run);
}

struct Pass {
  const char* name;
  const char* main;
  int program;  // the demo's program for the pass
};
const Pass Passes[] = {{"vertical", DofVerticalMain, 8}, {"hexagonal", DofHexMain, 9}};

// The pass's program as the demo assembles it: no track or pass constant can
// name the focus settings, so they are compiled as the constants 0.
ShaderOutput RunAssembled(const Pass& pass, int w, int h, const std::vector<float>& rgba) {
  const std::vector<std::string> fragments = RecipeSources(BuiltInProduction(), pass.program);
  ShaderRun run;
  for (const std::string& fragment : fragments) run.sources.push_back(fragment.c_str());
  run.width = w;
  run.height = h;
  run.inputs = {MakeFloatTexture(w, h, rgba)};
  run.uniforms = [](GLuint program) {
    SetUniform(program, "uSeconds", 37.25f);
    EXPECT_EQ(glGetUniformLocation(program, "uMaxBlur"), -1) << "the focus settings are constants";
  };
  return RunShader(run);
}

// Distances on a pseudo-random pattern, including 0 (which divides 0 by 0
// in the plain formula) and very near and very far ones, next to each other
// so that many taps would land on a nearer surface if they moved at all.
TEST(PostDof, WithTheProductionsZerosBothPassesCopyWithColourClampedAtZero) {
  const float distances[] = {0.0f, 1e-6f, 0.5f, 3.0f, 40.0f, 1000.0f, 0.0f, 7.5f};
  const int w = 24, h = 16;
  const std::vector<float> rgba = Image(w, h, [&](int x, int y) {
    const int k = (x * 7 + y * 13) % 8;
    return Pixel{float(x) * 0.21f - 1.0f, float(y % 5) * 1.7f, std::sin(float(x + y)) * 3.0f, distances[k]};
  });
  for (const Pass& pass : Passes) {
    for (const bool assembled : {false, true}) {
      const ShaderOutput out = assembled ? RunAssembled(pass, w, h, rgba) : RunPass(pass.main, Focus{}, w, h, rgba);
      ASSERT_TRUE(out.linked) << out.log;
      const std::string how = assembled ? " pass as the demo assembles it" : " pass, focus uniforms 0";
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const float* in = &rgba[(size_t(y) * w + x) * 4];
          const Pixel got = out.At(x, y);
          const std::string at = pass.name + how + ", pixel " + std::to_string(x) + ", " + std::to_string(y) +
                                 ", distance " + std::to_string(in[3]);
          for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], std::max(in[c], 0.0f)) << at << ", channel " << c;
          EXPECT_EQ(got[3], in[3]) << at;
        }
    }
  }
}

// d(distance) in pixels, through a test main on the library.
TEST(PostDof, DiameterIsZeroInTheSharpZoneAndGrowsToTheMaximum) {
  struct Case {
    const char* name;
    Focus focus;
    std::vector<std::pair<float, float>> distanceToDiameter;
  };
  const Case cases[] = {
      {"focus at 10, sharp within 2, full blur 8 from 4 further",
       {10, 2, 4, 8},
       {{10, 0}, {12, 0}, {8, 0}, {13, 2}, {5, 6}, {14, 4}, {16, 8}, {1000, 8}, {0, 8}}},
      {"zero falloff: the sharp zone's border stays sharp, beyond it the full blur",
       {10, 2, 0, 8},
       {{12, 0}, {8, 0}, {11, 0}, {12.5f, 8}, {0, 8}}},
      {"the production's zeros", {}, {{0, 0}, {1e-6f, 0}, {5, 0}, {-3, 0}}},
  };
  for (const Case& c : cases) {
    std::string main = "const float D[] = float[](";
    for (size_t i = 0; i < c.distanceToDiameter.size(); ++i)
      main += (i ? ", " : "") + std::to_string(c.distanceToDiameter[i].first);
    main += ");\nvoid main() { c = vec4(d(D[int(gl_FragCoord.x)])); }\n";
    ShaderRun run;
    run.sources = {DofLibrary, main.c_str()};
    run.width = int(c.distanceToDiameter.size());
    const Focus focus = c.focus;
    run.uniforms = [focus](GLuint program) {
      SetUniform(program, "uSharpDist", focus.sharpDist);
      SetUniform(program, "uSharpRange", focus.sharpRange);
      SetUniform(program, "uBlurFalloff", focus.blurFalloff);
      SetUniform(program, "uMaxBlur", focus.maxBlur);
    };
    const ShaderOutput out = RunShader(run);
    ASSERT_TRUE(out.linked) << out.log;
    for (size_t i = 0; i < c.distanceToDiameter.size(); ++i) {
      const auto [distance, diameter] = c.distanceToDiameter[i];
      const float got = out.At(int(i), 0)[0];
      EXPECT_FALSE(std::isnan(got)) << c.name << ", distance " << distance;
      EXPECT_NEAR(got, diameter, 1e-5f) << c.name << ", distance " << distance;
    }
  }
}

// Focus at distance 1 (sharp within 0.5, full blur 12 pixels from distance
// 2.5, so the taps reach 6.4 pixels either way). Rows 28 and up of a 4 x 48
// image are a sharp red surface at distance 1, the rows below far blue
// background at distance 50 with a green stripe in rows 12 and 13. Far
// pixels near the red surface take no red: their taps that land on it are
// read again at the red surface's own diameter of 0, on themselves. The far
// pixels around the stripe do gather green. The input is read unfiltered
// here, so that no tap mixes the two surfaces' distances.
TEST(PostDof, VerticalGatherBlursTheBackgroundWithoutBleedingTheSharpForeground) {
  const Focus focus = {1, 0.5f, 1, 12};
  const int w = 4, h = 48;
  const std::vector<float> rgba = Image(w, h, [](int, int y) {
    if (y >= 28) return Pixel{1, 0, 0, 1};
    if (y == 12 || y == 13) return Pixel{0, 1, 0, 50};
    return Pixel{0, 0, 1, 50};
  });
  const ShaderOutput out = RunPass(DofVerticalMain, focus, w, h, rgba, true);
  ASSERT_TRUE(out.linked) << out.log;
  for (int y : {21, 24, 25, 26, 27}) {
    const Pixel p = out.At(1, y);
    EXPECT_EQ(p[0], 0.0f) << "far pixel in row " << y << " takes no red from the sharp surface";
    EXPECT_NEAR(p[2], 1.0f, 1e-6f) << "row " << y;
    EXPECT_EQ(p[3], 50.0f) << "row " << y;
  }
  for (int y : {28, 29, 40}) EXPECT_EQ(out.At(1, y), (Pixel{1, 0, 0, 1})) << "sharp row " << y;
  for (int y : {8, 10, 15, 17}) {
    const Pixel p = out.At(1, y);
    EXPECT_GT(p[1], 0.05f) << "row " << y << " gathers the green stripe";
    EXPECT_NEAR(p[1] + p[2], 1.0f, 1e-5f) << "row " << y;
    EXPECT_EQ(p[0], 0.0f) << "row " << y;
  }
}

// A single bright texel with every distance far (diameter 8 pixels). The
// vertical pass draws it out along y only; in the hexagonal pass a pixel on
// one diagonal through it sees it in one gather but not in the other, and
// the per-channel minimum gives it nothing.
TEST(PostDof, GathersFollowTheirAxesAndTheHexagonalPassTakesTheMinimum) {
  const Focus focus = {0, 0, 1, 8};
  const int w = 21, h = 21, cx = 10, cy = 10;
  const std::vector<float> rgba =
      Image(w, h, [&](int x, int y) { return Pixel{x == cx && y == cy ? 16.0f : 0.0f, 0, 0, 100}; });
  const ShaderOutput vertical = RunPass(DofVerticalMain, focus, w, h, rgba);
  ASSERT_TRUE(vertical.linked) << vertical.log;
  EXPECT_GT(vertical.At(cx, cy + 2)[0], 0.0f);
  EXPECT_GT(vertical.At(cx, cy - 2)[0], 0.0f);
  EXPECT_EQ(vertical.At(cx + 2, cy)[0], 0.0f);
  EXPECT_EQ(vertical.At(cx, cy + 6)[0], 0.0f) << "beyond half the diameter";

  const ShaderOutput hex = RunPass(DofHexMain, focus, w, h, rgba);
  ASSERT_TRUE(hex.linked) << hex.log;
  EXPECT_GT(hex.At(cx, cy)[0], 0.0f);
  // (-3, -2) lies on the +30 degree diagonal through the texel, 3.5 pixels away.
  EXPECT_EQ(hex.At(cx - 3, cy - 2)[0], 0.0f) << "seen by one diagonal gather only";
  EXPECT_EQ(hex.At(cx + 3, cy - 2)[0], 0.0f) << "seen by the other diagonal gather only";
}

}  // namespace
