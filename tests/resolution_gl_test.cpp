// Rendering at a smaller internal size (dynamic resolution) with the real
// programs: a frame at a level is the frame a fresh start at that size
// shows, measured against the full size (its pixel lengths in the full
// size's pixels), to the byte, whatever level came before, back at the full
// size too; and the smaller picture, presented at the full size, fills it.
#include <gtest/gtest.h>

#include <vector>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "engine/resolution.h"
#include "graph/pass_executor.h"
#include "graph/presentation.h"
#include "graph/render_targets.h"
#include "platform/headless.h"

namespace {

constexpr int Width = 96, Height = 54;

std::vector<uint8_t> Frame(Engine& engine, double beat) {
  EXPECT_TRUE(RenderFrameAt(engine, beat));
  return ReadScreen(engine.render.ScreenFramebuffer, engine.render.ScreenWidth, engine.render.ScreenHeight);
}

// What a newly loaded engine at that size shows at the beat, shown at
// Width x Height.
std::vector<uint8_t> FreshFrame(int width, int height, double beat) {
  Engine fresh;
  fresh.render.FullWidth = Width;
  fresh.render.FullHeight = Height;
  EXPECT_EQ(LoadOffScreen(fresh, width, height), "");
  return Frame(fresh, beat);
}

}  // namespace

TEST(Resolution, AFrameAtALevelIsTheFrameOfAFreshStartAtThatSize) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  const struct {
    int level;
    double beat;
  } steps[] = {{3, 150}, {ResolutionLevelCount - 1, 300.5}, {3, 20}, {0, 330}, {5, 250}};
  for (const auto& step : steps) {
    SCOPED_TRACE("level " + std::to_string(step.level) + " at beat " + std::to_string(step.beat));
    ASSERT_EQ(UseLevel(engine, step.level), "");
    EXPECT_EQ(engine.render.ScreenWidth, LevelSide(Width, step.level));
    EXPECT_EQ(engine.render.ScreenHeight, LevelSide(Height, step.level));
    EXPECT_EQ(PictureWidth(engine), Width);
    EXPECT_EQ(PictureHeight(engine), Height);
    EXPECT_EQ(Frame(engine, step.beat), FreshFrame(LevelSide(Width, step.level), LevelSide(Height, step.level), step.beat));
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(Resolution, ASmallerPictureFillsTheFullSizeItIsShownAt) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  ASSERT_EQ(UseLevel(engine, ResolutionLevelCount - 1), "");
  glBindFramebuffer(GL_FRAMEBUFFER, engine.render.ScreenFramebuffer);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLuint shown = CreateScreenFramebuffer(Width, Height);
  PresentScreen(engine.render, shown, Width, Height, PictureWidth(engine), PictureHeight(engine));
  const std::vector<uint8_t> image = ReadScreen(shown, Width, Height);
  for (size_t i = 0; i < image.size(); i += 4) {
    ASSERT_EQ(image[i] + image[i + 1] + image[i + 2], 3 * 255) << "pixel " << i / 4 << " of " << Width << "x" << Height;
  }
  glDeleteFramebuffers(1, &shown);
}
