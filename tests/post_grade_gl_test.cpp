// Tone mapping and grading (program 13: CommonHeader + GradeMain): each run
// sets the four controls and evaluates one input colour per pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gl_harness.h"

namespace {

// Default values are the neutral controls, so `{}` in the neutral test grades by the tone curve
// and encoding alone; ExpectGrade sends each field to the uniform of the same name.
struct Controls {
  float luminance = 1, saturation = 1, offset = 0, gamma = 1;
};

struct Case {
  const char* name;
  Pixel input;   // alpha is a hit distance
  Pixel output;  // alpha always 1
};

// The tone curve and the encoding, for expected values of coloured inputs.
float Display(float linear) {
  // The rational curve is clamped to 0..1, then encoded with exponent 1/2.4. For example, an input
  // of 1 tones to 2.54 / 3.16 ≈ 0.8038, which encodes to 1.055 × 0.9130 − 0.055 ≈ 0.9082.
  const float x = linear;
  const float toned = std::min(std::max((x * (2.51f * x + 0.03f)) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f), 1.0f);
  // The outer max keeps tiny toned values from going negative. An input of 0.0008 tones to about
  // 1.8e-4, which encodes to about −0.026 and so clamps to 0.
  return std::max(1.055f * std::pow(toned, 0.416666667f) - 0.055f, 0.0f);
}

// Each case becomes one texel of a width × 1 texture, and the output is read back at the same x.
// Colour is compared within 2e-4, and alpha must be exactly 1 whatever distance came in.
void ExpectGrade(const Controls& controls, const std::vector<Case>& cases, const std::string& name) {
  std::vector<float> rgba;
  for (const Case& c : cases)
    for (float v : c.input) rgba.push_back(v);
  ShaderRun run;
  run.sources = {CommonHeader, GradeMain};
  run.width = int(cases.size());
  run.inputs = {MakeFloatTexture(run.width, 1, rgba)};
  run.uniforms = [controls](GLuint program) {
    SetUniform(program, "uLuminance", controls.luminance);
    SetUniform(program, "uSaturation", controls.saturation);
    SetUniform(program, "uOffset", controls.offset);
    SetUniform(program, "uGamma", controls.gamma);
  };
  const ShaderOutput out = RunShader(run);
  // On a link failure, ASSERT returns from this helper only, and the calling test goes on to its
  // next ExpectGrade.
  ASSERT_TRUE(out.linked) << out.log;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Pixel got = out.At(int(i), 0);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(got[c], cases[i].output[c], 2e-4f) << name << ", " << cases[i].name << ", channel " << c;
    EXPECT_EQ(got[3], 1.0f) << name << ", " << cases[i].name;
  }
}

// Three distinct components let the saturation cases tell the largest, middle and smallest apart;
// alpha 37 checks that the distance is dropped.
const Pixel Colour = {0.2f, 1.5f, 0.05f, 37};

TEST(PostGrade, NeutralControlsShowTheToneCurveAndEncodingAlone) {
  const float big = Display(1.5f), mid = Display(0.2f), low = Display(0.05f);
  ExpectGrade({},
              {
                  {"1.0 displays as about 0.908", {1, 1, 1, 12}, {0.90823f, 0.90823f, 0.90823f, 1}},
                  {"7.3 and above display as 1", {7.3f, 100, 1e6f, 500}, {1, 1, 1, 1}},
                  {"0.0008 and below encode to 0", {0.0008f, 0.0001f, 0, 0}, {0, 0, 0, 1}},
                  {"a colour keeps its hue and saturation", Colour, {mid, big, low, 1}},
              },
              "neutral controls");
  EXPECT_NEAR(Display(1), 0.908f, 1e-3f);
}

TEST(PostGrade, EachControlActsOnTheEncodedColour) {
  const float big = Display(1.5f), mid = Display(0.2f), low = Display(0.05f);
  const float grey = Display(1);
  // With luminance 0, even an input of 50 comes out black, whatever the saturation and gamma.
  Controls black;
  black.luminance = 0;
  black.saturation = 0;
  black.gamma = 3;  // the opening of the production
  ExpectGrade(black, {{"bright colour", {50, 3, 1, 9}, {0, 0, 0, 1}}, {"grey", {1, 1, 1, 1}, {0, 0, 0, 1}}},
              "luminance 0");

  Controls greyed;
  greyed.saturation = 0;
  ExpectGrade(greyed, {{"colour", Colour, {big, big, big, 1}}}, "saturation 0: grey at the largest component");

  Controls halved;
  halved.saturation = 0.5f;
  const float halfway = big - 0.5f * (big - low);  // the smallest component moves halfway up to the value
  ExpectGrade(halved, {{"colour", Colour, {big - 0.5f * (big - mid), big, halfway, 1}}}, "saturation 0.5");

  Controls dim;
  dim.luminance = 0.5f;
  ExpectGrade(dim, {{"grey", {1, 1, 1, 1}, {Display(0.5f), Display(0.5f), Display(0.5f), 1}}}, "luminance 0.5");

  Controls lifted;
  lifted.offset = 0.05f;
  // The offset adds directly to the encoded value, here 0.908 + 0.05, rather than going through
  // the curve.
  ExpectGrade(lifted, {{"grey", {1, 1, 1, 1}, {grey + 0.05f, grey + 0.05f, grey + 0.05f, 1}}}, "offset 0.05");

  // Gamma raises each encoded channel to its power, after the curve and encoding.
  for (float gamma : {0.25f, 2.0f, 4.91936f}) {
    Controls g;
    g.gamma = gamma;
    ExpectGrade(g, {{"colour", Colour, {std::pow(mid, gamma), std::pow(big, gamma), std::pow(low, gamma), 1}}},
                "gamma " + std::to_string(gamma));
  }
}

}  // namespace
