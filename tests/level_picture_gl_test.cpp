// A smaller level of dynamic resolution shows the full size's picture, only
// softer: in each world, the frame at about half of each side against the
// full-size frame reduced to that size (an area-weighted box filter) keeps
// its brightness and stays close, where measuring blurs, cones and blends in
// the level's own pixels made it twice as bright or far off. At the full
// size the level factor changes no bit: the frame equals the one drawn by
// the same shaders with the factor a compile-time 1, which the compiler
// folds away. And the upscale's first step reads the right taps: on a
// synthetic edge image it sharpens each pixel against the mean of its four
// neighbours within their range, by less as the edge grows strong, so a
// soft edge steepens while flat ground, a lone speck and a strong step stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/production_folder.h"
#include "engine/engine.h"
#include "engine/governor.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "engine/resolution.h"
#include "engine/upscale.h"
#include "graph/render_targets.h"
#include "platform/headless.h"
#include "shader_copy.h"

namespace {

constexpr int Width = 160, Height = 90;

std::vector<uint8_t> Frame(Engine& engine, double beat) {
  EXPECT_TRUE(RenderFrameAt(engine, beat));
  return ReadScreen(engine.render.ScreenFramebuffer, engine.render.ScreenWidth, engine.render.ScreenHeight);
}

// The RGB of an RGBA picture reduced to `width` x `height`, each pixel the
// mean of the part of the picture it covers (partly covered pixels weighed
// by their share).
std::vector<double> BoxReduced(const std::vector<uint8_t>& rgba, int width, int height) {
  std::vector<double> reduced(size_t(width) * height * 3, 0.0);
  const double spanX = double(Width) / width, spanY = double(Height) / height;
  const auto overlap = [](double begin, double end, int pixel) {
    return std::max(0.0, std::min(end, pixel + 1.0) - std::max(begin, double(pixel)));
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int sy = int(y * spanY); sy < Height && sy < (y + 1) * spanY; ++sy) {
        for (int sx = int(x * spanX); sx < Width && sx < (x + 1) * spanX; ++sx) {
          const double w = overlap(x * spanX, (x + 1) * spanX, sx) * overlap(y * spanY, (y + 1) * spanY, sy) /
                           (spanX * spanY);
          for (int c = 0; c < 3; ++c) {
            reduced[(size_t(y) * width + x) * 3 + c] += w * rgba[(size_t(sy) * Width + sx) * 4 + c];
          }
        }
      }
    }
  }
  return reduced;
}

}  // namespace

TEST(LevelPicture, HalfSizeKeepsEachWorldsBrightnessAndStaysCloseToTheFullFrame) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  // Beats no other test or measurement uses. Measured in the level's own
  // pixels the differences were 34, 35 and 20, and the first two twice as
  // bright.
  const struct {
    const char* world;
    double beat;
  } worlds[] = {{"C", 100}, {"A", 270}, {"B", 320}};
  const int half = LevelNoSmallerThan(0.5);
  for (const auto& world : worlds) {
    SCOPED_TRACE(std::string("world ") + world.world);
    ASSERT_EQ(UseLevel(engine, 0), "");
    const std::vector<uint8_t> full = Frame(engine, world.beat);
    ASSERT_EQ(UseLevel(engine, half), "");
    const int width = engine.render.ScreenWidth, height = engine.render.ScreenHeight;
    const std::vector<uint8_t> level = Frame(engine, world.beat);
    const std::vector<double> reference = BoxReduced(full, width, height);
    double sum = 0, referenceSum = 0, difference = 0;
    for (size_t p = 0; p < reference.size() / 3; ++p) {
      for (size_t c = 0; c < 3; ++c) {
        sum += level[p * 4 + c];
        referenceSum += reference[p * 3 + c];
        difference += std::fabs(level[p * 4 + c] - reference[p * 3 + c]);
      }
    }
    EXPECT_NEAR(sum / referenceSum, 1.0, 0.1) << "brightness, level / full";
    EXPECT_LT(difference / double(reference.size()), 12.0) << "mean absolute difference, 0-255";
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(LevelPicture, AtTheFullSizeTheFactorChangesNoBit) {
  // The same shaders with the factor a constant 1: x * 1 and x / 1 fold
  // away, and each expression is the one written before the factor was.
  ShaderCopy copy;
  for (const char* file : {"lib/CommonHeader.glsl", "post/BlurProgram.glsl", "post/DofLibrary.glsl",
                           "post/FxaaProgram.glsl"}) {
    std::string text = copy.Read(file);
    const std::string uniform = "uniform vec2 uLevelScale = vec2(1.0);";
    const size_t at = text.find(uniform);
    ASSERT_NE(at, std::string::npos) << file;
    copy.Write(file, text.replace(at, uniform.size(), "const vec2 uLevelScale = vec2(1.0);"));
  }
  static Production folded;
  folded = BuiltInProduction();
  ASSERT_EQ(ReadShaderFiles(copy.dir, folded), "");
  static Engine engine, constant;
  constant.render.production = &folded;
  constant.render.timeline = &folded.timeline;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  ASSERT_EQ(LoadOffScreen(constant, Width, Height), "");
  for (double beat : {100.0, 270.0, 320.0}) {
    EXPECT_EQ(Frame(engine, beat), Frame(constant, beat)) << "beat " << beat;
  }
}

TEST(LevelPicture, TheUpscaleSharpensSoftEdgesWithinTheirRangeAndLeavesStrongOnesAndSpecksAlone) {
  // A synthetic picture, grey in every channel, one row repeated: flat
  // ground, a soft edge over four columns, a lone speck, and a strong step.
  constexpr int W = 24, H = 5;
  const uint8_t row[W] = {60,  60,  60,  70,  100, 140, 170, 180, 180, 180, 180, 220,
                          180, 180, 180, 180, 180, 180, 20,  20,  20,  20,  20,  20};
  constexpr float Sharpen = 0.8f, EdgeGradient = 0.7f;  // the upscale's own numbers
  Engine engine;
  engine.render.ScreenWidth = W;
  engine.render.ScreenHeight = H;
  engine.render.ScreenFramebuffer = CreateScreenFramebuffer(W, H);
  std::vector<uint8_t> rgba;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) rgba.insert(rgba.end(), {row[x], row[x], row[x], 255});
  }
  glBindTexture(GL_TEXTURE_2D, ScreenTexture(engine.render.ScreenFramebuffer));
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const GLuint sharpened = SharpenPicture(engine);
  ASSERT_NE(sharpened, 0u);
  const std::vector<uint8_t> result = ReadScreen(sharpened, W, H);
  // Each pixel against its four neighbours (the border's own value beyond
  // the border; above and below, the same row).
  for (int x = 0; x < W; ++x) {
    const float c = row[x] / 255.0f;
    const float w = row[std::max(x - 1, 0)] / 255.0f, e = row[std::min(x + 1, W - 1)] / 255.0f;
    const float t = std::min(1.0f, std::fabs(e - w) / EdgeGradient);
    const float amount = Sharpen * (1 - t * t * (3 - 2 * t));
    const float wanted = std::clamp(c + amount * (c - (2 * c + e + w) / 4), std::min({c, e, w}), std::max({c, e, w}));
    for (int y : {0, H / 2, H - 1}) {
      EXPECT_NEAR(result[(size_t(y) * W + x) * 4] / 255.0f, wanted, 1.0 / 255 + 1e-4) << "pixel " << x << ", " << y;
    }
  }
  // The soft edge's shoulders moved toward its sides; the flat ground, the
  // speck and the strong step did not move at all.
  EXPECT_LT(result[3 * 4], row[3]);
  EXPECT_GT(result[6 * 4], row[6]);
  for (int x : {1, 9, 11, 17, 18, 22}) EXPECT_EQ(result[size_t(x) * 4], row[x]) << "pixel " << x;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
