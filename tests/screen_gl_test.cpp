// The screen at its edges: the render size against the driver's limits, the
// render targets at sizes too small for some of them, and the picture scaled
// into a drawable of another size with black bars.
#include <gtest/gtest.h>

#include "graph/presentation.h"
#include "graph/render_state.h"
#include "graph/render_targets.h"
#include "platform/headless.h"

namespace {

using Rgb = std::array<int, 3>;

Rgb PixelAt(const std::vector<uint8_t>& image, int width, int x, int yFromTop) {
  const uint8_t* p = &image[(size_t(yFromTop) * width + x) * 4];
  return {p[0], p[1], p[2]};
}

// Quadrants of distinct colours, so that a flip, a shift or a crop shows.
void FillQuadrants(GLuint framebuffer, int width, int height) {
  const struct {
    int x, y;
    float r, g, b;
  } quadrants[] = {{0, 0, 1, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 1, 1, 1}};
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glEnable(GL_SCISSOR_TEST);
  for (const auto& q : quadrants) {
    glScissor(q.x * width / 2, q.y * height / 2, width / 2, height / 2);
    glClearColor(q.r, q.g, q.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

TEST(Screen, SizesBeyondTheDriverAreRefusedBeforeRendering) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  EXPECT_EQ(RenderSizeProblem(BuiltInProduction(), 160, 90), "");
  EXPECT_EQ(RenderSizeProblem(BuiltInProduction(), largest, 1), "");
  for (const auto& size : {std::array<int, 2>{largest + 1, 90}, {160, largest + 1}}) {
    const std::string problem = RenderSizeProblem(BuiltInProduction(), size[0], size[1]);
    EXPECT_NE(problem.find("is larger than this driver's largest"), std::string::npos) << problem;
    EXPECT_NE(problem.find(std::to_string(largest + 1)), std::string::npos) << problem;
  }
}

// Targets whose divisor leaves no pixel stay empty and draw nothing; that is
// no failure. Every other target is complete.
TEST(Screen, RenderTargetsAtSmallSizesAreComplete) {
  for (const auto& size : {std::array<int, 2>{1, 1}, {63, 63}, {64, 36}, {160, 90}}) {
    RenderState state;
    state.ScreenWidth = size[0];
    state.ScreenHeight = size[1];
    state.ScreenFramebuffer = CreateScreenFramebuffer(size[0], size[1]);
    EXPECT_EQ(CreateRenderTargets(state), "") << size[0] << "x" << size[1];
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteFramebuffers(TargetCount - 1, &state.Framebuffers[1]);
    glDeleteTextures(TextureCount, state.Textures);
    glDeleteFramebuffers(1, &state.ScreenFramebuffer);
  }
}

TEST(Screen, PictureFitsWithItsAspectKept) {
  const struct {
    int picture[2], area[2];
    PictureRect expected;
  } cases[] = {
      {{640, 360}, {1280, 720}, {0, 0, 1280, 720}},
      {{1280, 720}, {1920, 1200}, {0, 60, 1920, 1080}},   // bars above and below
      {{1280, 720}, {1280, 1024}, {0, 152, 1280, 720}},
      {{320, 240}, {1280, 720}, {160, 0, 960, 720}},      // bars left and right
      {{1280, 720}, {640, 360}, {0, 0, 640, 360}},        // shrunk
      {{1000, 1}, {10, 10}, {0, 4, 10, 1}},               // never thinner than a pixel
  };
  for (const auto& c : cases) {
    const PictureRect r = FitPicture(c.picture[0], c.picture[1], c.area[0], c.area[1]);
    EXPECT_EQ((std::array<int, 4>{r.x, r.y, r.width, r.height}),
              (std::array<int, 4>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
        << c.picture[0] << "x" << c.picture[1] << " in " << c.area[0] << "x" << c.area[1];
  }
}

// A 32x18 picture shown in a drawable twice its size fills it; in drawables
// of other shapes it is centred between black bars.
TEST(Screen, ScaledPictureFillsTheDrawableBetweenBlackBars) {
  RenderState state;
  state.ScreenWidth = 32;
  state.ScreenHeight = 18;
  state.ScreenFramebuffer = CreateScreenFramebuffer(32, 18);
  FillQuadrants(state.ScreenFramebuffer, 32, 18);

  const Rgb black = {0, 0, 0}, red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255}, white = {255, 255, 255};
  const struct {
    int width, height;
    PictureRect picture;  // where the picture must land, from the bottom-left
  } cases[] = {{64, 36, {0, 0, 64, 36}}, {64, 48, {0, 6, 64, 36}}, {80, 36, {8, 0, 64, 36}}};
  for (const auto& c : cases) {
    const GLuint drawable = CreateScreenFramebuffer(c.width, c.height);
    FillQuadrants(drawable, c.width, c.height);  // stale content the bars must cover
    PresentScreen(state, drawable, c.width, c.height, state.ScreenWidth, state.ScreenHeight);
    const std::vector<uint8_t> image = ReadScreen(drawable, c.width, c.height);
    const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);

    const PictureRect& p = c.picture;
    const int top = c.height - (p.y + p.height);  // first picture row, counted from the top
    EXPECT_EQ(PixelAt(image, c.width, p.x + p.width / 4, top + p.height * 3 / 4), red) << where;
    EXPECT_EQ(PixelAt(image, c.width, p.x + p.width * 3 / 4, top + p.height * 3 / 4), green) << where;
    EXPECT_EQ(PixelAt(image, c.width, p.x + p.width / 4, top + p.height / 4), blue) << where;
    EXPECT_EQ(PixelAt(image, c.width, p.x + p.width * 3 / 4, top + p.height / 4), white) << where;
    // The picture reaches every edge of its rectangle; outside it is black.
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= p.x && x < p.x + p.width && y >= top && y < top + p.height;
        const Rgb pixel = PixelAt(image, c.width, x, y);
        if (inside) {
          ASSERT_NE(pixel, black) << where << " at " << x << "," << y;
        } else {
          ASSERT_EQ(pixel, black) << where << " at " << x << "," << y;
        }
      }
    }
    glDeleteFramebuffers(1, &drawable);
  }
  glDeleteFramebuffers(1, &state.ScreenFramebuffer);
}
