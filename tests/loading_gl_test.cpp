// The loading screen's picture, and the loading sequence with the real
// programs: 25 steps before playback, the 26th after it, never a full bar.
#include <gtest/gtest.h>

#include "gl_harness.h"
#include "graph/pass_executor.h"
#include "graph/render_targets.h"
#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/loading_screen.h"
#include "platform/headless.h"

namespace {

// The outline is about two pixels wide at 720 lines, so the picture is
// checked at full size; the loader is a single cheap rectangle.
constexpr int Width = 1280, Height = 720;

std::vector<uint8_t> DrawLoaderAt(float progress, float alpha, int width, int height) {
  Engine engine;
  engine.render.ScreenWidth = width;
  engine.render.ScreenHeight = height;
  engine.render.ScreenFramebuffer = CreateScreenFramebuffer(width, height);
  CompileLoader(engine);
  engine.LoadProgress = progress;
  DrawLoader(engine, alpha);
  return ReadScreen(engine.render.ScreenFramebuffer, width, height);
}

// x in height units from the centre, as the loader measures; y = 0 is the middle row.
uint8_t Brightness(const std::vector<uint8_t>& image, int width, int height, float x, int rowsFromMiddle = 0) {
  const int column = int((x * height + width) / 2);
  const int row = height / 2 + rowsFromMiddle;
  return image[(size_t(row) * width + column) * 4];
}

}  // namespace

TEST(LoadingScreen, FirstFrameIsBlack) {
  const auto image = DrawLoaderAt(1.0f / 30, 0.0f, Width, Height);
  for (size_t i = 0; i < image.size(); i += 4) ASSERT_EQ(image[i], 0) << "pixel " << i / 4;
}

TEST(LoadingScreen, FillEndsShortOfTheBoxAtTwentySixThirtieths) {
  const float progress = 26 * LoadingStep;
  const auto image = DrawLoaderAt(progress, 1.0f, Width, Height);
  const float fillEnd = 2 * progress - 1;  // about 0.733 in height units
  struct Case {
    float x;
    uint8_t brightness;
  } cases[] = {{-0.95f, 255}, {0.0f, 255}, {fillEnd - 0.01f, 255}, {fillEnd + 0.01f, 0}, {0.95f, 0}, {1.2f, 0}};
  for (const Case& c : cases) EXPECT_EQ(Brightness(image, Width, Height, c.x), c.brightness) << "x = " << c.x;
  // The outline: a thin white line just outside the bar's top edge (0.1 high).
  int outlineRows = 0;
  for (int rows = 1; rows < 60; ++rows) outlineRows += Brightness(image, Width, Height, 0.95f, rows) == 255;
  EXPECT_GE(outlineRows, 1);
  EXPECT_LE(outlineRows, 3);
}

TEST(LoadingScreen, KeepsItsHeightRelativeSizeOnANarrowScreen) {
  const int width = 360, height = 360;
  const auto image = DrawLoaderAt(0.5f, 1.0f, width, height);
  EXPECT_EQ(Brightness(image, width, height, -0.5f), 255) << "filled left half, centred";
  EXPECT_EQ(Brightness(image, width, height, 0.5f), 0);
  EXPECT_EQ(Brightness(image, width, height, -0.5f, 30), 0) << "0.1 high in height units is 18 rows";
}

TEST(LoadingSequence, RealProgramsLoadInTwentyFiveStepsAndRenderEveryScene) {
  Engine engine;
  testing::internal::CaptureStderr();
  // The smallest 16:9 size whose 1/64 targets are not empty.
  EXPECT_EQ(LoadOffScreen(engine, 128, 72), "");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "") << "every program compiles and links";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "loading";

  // One step after the fade, then one per program, the render targets and
  // the precalc frame.
  EXPECT_EQ(1 + LoadStepCount(BuiltInProduction()), 25);
  float expected = 0;
  for (int step = 0; step < 25; ++step) expected += LoadingStep;
  EXPECT_EQ(engine.LoadProgress, expected);
  AdvanceLoadingBar(engine);  // after playback starts
  EXPECT_LT(engine.LoadProgress, 0.87f);
  EXPECT_GT(engine.LoadProgress, 0.86f);

  // One frame in the middle of every scene completes without a GL error.
  for (int32_t m = 0; m < ProductionTimeline.sceneCount; ++m) {
    const float beats = (SceneStart(ProductionTimeline, m) + SceneEnd(ProductionTimeline, m)) / 2;
    EXPECT_TRUE(RenderFrame(engine.render, beats / BeatsPerSecond, beats, false)) << "scene " << m;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "scene " << m;
  }
  EXPECT_FALSE(RenderFrame(engine.render, 408 / BeatsPerSecond, 408, false));
}
