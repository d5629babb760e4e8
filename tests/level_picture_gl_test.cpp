// A smaller level of dynamic resolution shows the full size's picture, only
// softer: in each world, the frame at about half of each side against the
// full-size frame reduced to that size (an area-weighted box filter) keeps
// its brightness and stays close, where measuring blurs, cones and blends in
// the level's own pixels made it twice as bright or far off. At the full
// size the level factor changes no bit: the frame equals the one drawn by
// the same shaders with the factor a compile-time 1, which the compiler
// folds away. And the upscale's first step reads the right taps: on a
// synthetic edge image it sharpens a soft edge against the mean of each
// pixel's four neighbours, leaves a strong edge and flat ground alone, and
// reads a border's missing neighbours as the border itself.
#include <gtest/gtest.h>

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

TEST(LevelPicture, TheUpscaleSharpensASoftEdgeAgainstItsFourNeighboursAndLeavesAStrongOneAlone) {
  constexpr int W = 16, H = 9, Edge = 8;  // columns from Edge on are the bright side
  constexpr float Sharpen = 0.8f, EdgeGradient = 0.7f;  // the upscale's own numbers
  const struct {
    float dark, bright;
  } cases[] = {{0.4f, 0.5f}, {0.2f, 0.35f}, {0.0f, 1.0f}};
  Engine engine;
  engine.render.ScreenWidth = W;
  engine.render.ScreenHeight = H;
  engine.render.ScreenFramebuffer = CreateScreenFramebuffer(W, H);
  for (const auto& edge : cases) {
    SCOPED_TRACE("edge " + std::to_string(edge.dark) + " to " + std::to_string(edge.bright));
    // The picture: dark left, bright right, grey in every channel.
    glBindFramebuffer(GL_FRAMEBUFFER, engine.render.ScreenFramebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, Edge, H);
    glClearColor(edge.dark, edge.dark, edge.dark, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(Edge, 0, W - Edge, H);
    glClearColor(edge.bright, edge.bright, edge.bright, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const std::vector<uint8_t> picture = ReadScreen(engine.render.ScreenFramebuffer, W, H);
    const GLuint sharpened = SharpenPicture(engine);
    ASSERT_NE(sharpened, 0u);
    const std::vector<uint8_t> result = ReadScreen(sharpened, W, H);
    // Both sides as stored, and the luma step across the edge that its two
    // pixels see between their left and right neighbours.
    const float dark = picture[0] / 255.0f, bright = picture[size_t(W - 1) * 4] / 255.0f;
    const float t = std::min(1.0f, (bright - dark) / EdgeGradient);
    const float amount = Sharpen * (1 - t * t * (3 - 2 * t));
    for (int x = 0; x < W; ++x) {
      // Only the edge's two pixels have a neighbour across it: each moves
      // away from the other side by the amount times a quarter of the step.
      float wanted = x < Edge ? dark : bright;
      if (x == Edge - 1) wanted = dark - amount * (bright - dark) / 4;
      if (x == Edge) wanted = bright + amount * (bright - dark) / 4;
      for (int y : {0, H / 2, H - 1}) {
        const float got = result[(size_t(y) * W + x) * 4] / 255.0f;
        EXPECT_NEAR(got, wanted, 1.0 / 255 + 1e-4) << "pixel " << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
