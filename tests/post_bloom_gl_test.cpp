// The bloom and lens-dirt composite (BloomCompositeProgram): how much of
// each pyramid level reaches the picture with and without lens dirt, with the
// uniforms left at their initialisers as in the production.
#include <gtest/gtest.h>

#include <string>

#include "gl_harness.h"

namespace {

// Columns 0..5: only pyramid level k = column + 1 holds 1, the frame 0.
// Column 6: the frame and every level hold the same v = 2.
// Rows: lens dirt 0; 3.34 in every channel; (1, -1, 10) per channel.
// Every input has the target's size, so each pixel reads texel centres.
constexpr int Width = 7, Height = 3, Uniform = 6;
constexpr float V = 2;
const Pixel Dirt[Height] = {{0, 0, 0, 0}, {3.34f, 3.34f, 3.34f, 0}, {1, -1, 10, 0}};

// Effective weight of each level in the bloom mix (load factor x weight /
// 2.2) and in the lens mix (/ 3.2).
const float BloomWeight[6] = {0.5f / 2.2f, 0.36f / 2.2f, 0.18f / 2.2f, 0.45f / 2.2f, 0.35f / 2.2f, 0.23f / 2.2f};
const float LensWeight[6] = {1 / 3.2f, 0.48f / 3.2f, 0.18f / 3.2f, 0.45f / 3.2f, 0.35f / 3.2f, 0.23f / 3.2f};

GLuint Texture(int input) {
  std::vector<float> rgba;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      Pixel p = {0, 0, 0, 0};
      if (input == 7) {
        p = Dirt[y];
      } else if (input == 0) {
        p = {x == Uniform ? V : 0, x == Uniform ? V : 0, x == Uniform ? V : 0, 10.0f + float(x + 7 * y)};
      } else if (x == Uniform || x == input - 1) {
        const float v = x == Uniform ? V : 1;
        p = {v, v, v, 99};
      }
      for (float c : p) rgba.push_back(c);
    }
  return MakeFloatTexture(Width, Height, rgba);
}

TEST(PostBloomComposite, BlendsThePyramidLevelsByTheirWeightsAndTheDirtPerChannel) {
  ShaderRun run;
  run.sources = {BloomCompositeProgram};
  run.width = Width;
  run.height = Height;
  for (int i = 0; i < 8; ++i) run.inputs.push_back(Texture(i));
  const ShaderOutput out = RunShader(run);
  ASSERT_TRUE(out.linked) << out.log;

  // The result per channel: c1 = 0.8 frame + 0.2 bloom; c2 = mix(c1, lensBloom, clamp(0.3 dirt, 0, 1)).
  auto expected = [](float frame, float bloom, float lensBloom, float dirt) {
    const float c1 = 0.8f * frame + 0.2f * bloom;
    const float m = std::min(std::max(0.3f * dirt, 0.0f), 1.0f);
    return c1 + m * (lensBloom - c1);
  };
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      float frame = 0, bloom = 0, lensBloom = 0;
      if (x == Uniform) {
        frame = V;
        for (int k = 0; k < 6; ++k) bloom += BloomWeight[k] * V, lensBloom += LensWeight[k] * V;
      } else {
        bloom = BloomWeight[x];
        lensBloom = LensWeight[x];
      }
      const Pixel got = out.At(x, y);
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], expected(frame, bloom, lensBloom, Dirt[y][c]), 1e-5f)
            << (x == Uniform ? std::string("uniform image") : "level " + std::to_string(x + 1)) << ", dirt "
            << Dirt[y][c] << ", channel " << c;
      }
      EXPECT_EQ(got[3], 10.0f + float(x + 7 * y)) << "the frame's alpha passes through";
    }
  }
  // The figures of the uniform image: about 0.988 v where the dirt is black,
  // the lens mix alone (about 0.841 v) where it is 3.33 or more.
  EXPECT_NEAR(out.At(Uniform, 0)[0], 0.988f * V, 1e-3f * V);
  EXPECT_NEAR(out.At(Uniform, 1)[0], 0.8406f * V, 1e-3f * V);
}

}  // namespace
