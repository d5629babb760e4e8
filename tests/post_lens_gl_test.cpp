// Vignette and chromatic aberration (LensEffectsProgram) on a 161 x 91
// image: odd sizes put one pixel centre exactly on the screen centre.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "data/render_graph.h"
#include "gl_harness.h"

namespace {

constexpr int Width = 161, Height = 91, CentreX = 80, CentreY = 45;

std::vector<float> Image(const std::function<Pixel(int, int)>& texel) {
  std::vector<float> rgba;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      for (float v : texel(x, y)) rgba.push_back(v);
  return rgba;
}

// No radius: the program's initialiser, as in every scene without a track.
// The image clamps as the targets do (GL_CLAMP), or, with `edge`, to the
// edge as the executor's sampler reads it while the radius allows.
ShaderOutput RunLens(const std::vector<float>& rgba, std::optional<float> radius, bool edge = false) {
  ShaderRun run;
  run.sources = {LensEffectsProgram};
  run.width = Width;
  run.height = Height;
  const GLuint image = MakeFloatTexture(Width, Height, rgba);
  if (edge) {
    glBindTexture(GL_TEXTURE_2D, image);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  run.inputs = {image};
  run.uniforms = [radius](GLuint program) {
    if (radius) SetUniform(program, "uChromaticAberrationRadius", *radius);
  };
  const ShaderOutput out = RunShader(run);
  glDeleteTextures(1, &image);
  return out;
}

// Where all fifty samples read one colour, each channel keeps the share
// (weight sum) / (weight sum + 0.001) of it.
std::array<float, 3> KeptShare() {
  std::array<float, 3> sum = {0, 0, 0};
  for (int j = 1; j <= 50; ++j) {
    const float f = 3.0f * float(j) / 50 - 1.5f;
    const float w[3] = {-f, 1 - std::fabs(f), f};
    for (int c = 0; c < 3; ++c) sum[c] += std::min(std::max(w[c], 0.0f), 1.0f);
  }
  return {sum[0] / (sum[0] + 0.001f), sum[1] / (sum[1] + 0.001f), sum[2] / (sum[2] + 0.001f)};
}

Pixel Varied(int x, int y) {
  return {0.5f + float(x % 7), 2.0f + float(y % 5), float((x * y) % 11) * 0.3f, 1.0f + float(x) + 0.5f * float(y)};
}

float ClipX(int x) { return 2.0f * (float(x) + 0.5f) / Width - 1.0f; }
float ClipY(int y) { return 2.0f * (float(y) + 0.5f) / Height - 1.0f; }

// With the radius 0 every sample reads the pixel itself, so only the
// vignette changes the picture: nothing inside the central square of
// half-size 0.66, black corners, and the middle of an edge darkened by
// ((|x| - 0.66) x 2.19)^2 (0.554 at the very edge).
TEST(PostLensEffects, VignetteSparesTheCentralSquareAndBlackensTheCorners) {
  const std::vector<float> rgba = Image(Varied);
  const ShaderOutput out = RunLens(rgba, 0.0f);
  ASSERT_TRUE(out.linked) << out.log;
  const auto share = KeptShare();
  auto darkened = [](float clip) {
    const float w = std::min((std::fabs(clip) - 0.66f) * 2.19f, 1.0f);
    return w * w;
  };
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const Pixel in = Varied(x, y), got = out.At(x, y);
      const std::string at = "pixel " + std::to_string(x) + ", " + std::to_string(y);
      // Read bilinearly at the pixel's centre: equal up to the rounding of that coordinate.
      ASSERT_NEAR(got[3], in[3], 1e-4f) << at << ": alpha passes through";
      const bool inside = std::fabs(ClipX(x)) <= 0.66f && std::fabs(ClipY(y)) <= 0.66f;
      const bool corner = (x == 0 || x == Width - 1) && (y == 0 || y == Height - 1);
      const bool edgeMiddle = (x == 0 || x == Width - 1) && y == CentreY;
      for (int c = 0; c < 3; ++c) {
        const float want = corner ? 0 : in[c] * share[c] * (edgeMiddle ? 1 - darkened(ClipX(x)) : 1);
        if (inside || corner || edgeMiddle) {
          EXPECT_NEAR(got[c], want, 1e-4f) << at << ", channel " << c;
        }
      }
    }
  EXPECT_NEAR(darkened(1.0f), 0.554f, 1e-3f);
}

// The exact centre reads itself at any radius; a grey picture stays grey
// however long the fringe, since every channel is normalised by its own
// weights.
TEST(PostLensEffects, TheCentreAndAFlatGreyKeepTheirColourAtAnyRadius) {
  const auto share = KeptShare();
  const std::vector<float> varied = Image(Varied);
  const std::vector<float> grey = Image([](int, int) { return Pixel{0.8f, 0.8f, 0.8f, 4}; });
  for (std::optional<float> radius : {std::optional<float>(), std::optional<float>(0.0f), std::optional<float>(3.0f)}) {
    const std::string name = radius ? "radius " + std::to_string(*radius) : "radius from the initialiser";
    const ShaderOutput centre = RunLens(varied, radius);
    ASSERT_TRUE(centre.linked) << centre.log;
    const Pixel in = Varied(CentreX, CentreY), got = centre.At(CentreX, CentreY);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], in[c] * share[c], 1e-4f) << name << ", channel " << c;

    const ShaderOutput flat = RunLens(grey, radius);
    ASSERT_TRUE(flat.linked) << flat.log;
    for (int y = 0; y < Height; y += 5)
      for (int x = 0; x < Width; x += 4) {
        const Pixel p = flat.At(x, y);
        EXPECT_NEAR(p[0], p[1], 2e-4f * 0.8f) << name << ", pixel " << x << ", " << y;
        EXPECT_NEAR(p[2], p[1], 2e-4f * 0.8f) << name << ", pixel " << x << ", " << y;
      }
  }
}

// White bands four pixels wide at the left and right edges, black between.
// With the initialiser's radius 0.3 the fringe of an edge-middle pixel
// reaches about 6 pixels toward the centre: red comes from the part nearest
// the pixel (all white), blue from the part nearest the centre (mostly
// black), on both sides.
// Within the bound the render graph gives the lens pass's edge clamping
// (EdgeClampedInputs), every tap stays between the outermost texel centres,
// where clamping to the edge gives what the targets' GL_CLAMP gives, to the
// bit. Outside it (a larger radius, or a negative one that moves the taps
// outward) taps reach past them, and the two differ: why it is bounded.
TEST(PostLensEffects, EdgeClampingGivesTheTargetsOwnClampWithinItsBoundOnly) {
  const EdgeClampedInput& lens = EdgeClampedInputs[0];
  ASSERT_EQ(lens.pass, LensPass);
  const std::vector<float> rgba = Image(Varied);
  for (float radius : {lens.lowest, 0.3f, 3.0f, 5.0f, lens.highest}) {
    const ShaderOutput clamped = RunLens(rgba, radius);
    ASSERT_TRUE(clamped.linked) << clamped.log;
    EXPECT_TRUE(RunLens(rgba, radius, true).images[0] == clamped.images[0]) << "radius " << radius;
  }
  for (float radius : {20.0f, -2.0f})
    EXPECT_FALSE(RunLens(rgba, radius, true).images[0] == RunLens(rgba, radius).images[0]) << "radius " << radius;
}

TEST(PostLensEffects, TheFringeTakesRedNearThePixelAndBlueTowardTheCentre) {
  const std::vector<float> rgba = Image([](int x, int) {
    const float v = x <= 3 || x >= Width - 4 ? 1.0f : 0.0f;
    return Pixel{v, v, v, 1};
  });
  const ShaderOutput out = RunLens(rgba, std::nullopt);
  ASSERT_TRUE(out.linked) << out.log;
  const auto share = KeptShare();
  for (int x : {0, Width - 1}) {
    const float clip = ClipX(x);
    const float w = (std::fabs(clip) - 0.66f) * 2.19f;
    const float kept = 1 - w * w;
    const Pixel p = out.At(x, CentreY);
    EXPECT_NEAR(p[0], kept * share[0], 1e-4f) << "pixel " << x << ": red is all white";
    EXPECT_LT(p[2], 0.1f * kept) << "pixel " << x << ": blue is mostly black";
    EXPECT_GT(p[1], p[2]) << "pixel " << x;
    EXPECT_LT(p[1], p[0]) << "pixel " << x;
  }
}

}  // namespace
