// The studio never touches the picture: frames rendered while it is shown,
// its texture preview drawn and its profiler timing the passes, are the
// frames development mode renders without it, byte for byte, and so is the
// frame after it is hidden; its panels cover the window only where they
// are, and hidden it draws nothing. The texture preview shows the channel
// asked for, reads a texel as it is, and leaves every binding as it found
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "data/production.h"
#include "data/render_graph.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/playback.h"
#include "graph/pass_executor.h"
#include "graph/presentation.h"
#include "graph/render_targets.h"
#include "platform/headless.h"
#include "studio/studio.h"
#include "studio/target_preview.h"

namespace {

constexpr int Width = 64, Height = 36;                 // the picture
constexpr int WindowWidth = 640, WindowHeight = 360;  // where the overlay draws, the picture scaled into it

std::vector<uint8_t> Frame(Engine& engine, double beat) {
  RenderFrame(engine.render, float(beat / BeatsPerSecond), float(beat), false);
  return ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
}

double FakeNow(void* data) { return *static_cast<double*>(data); }

// The pixels of `pixels` (a window, top row first) inside a rectangle.
std::vector<uint8_t> Region(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1) {
  std::vector<uint8_t> region;
  for (int y = y0; y < y1; ++y) {
    const auto row = pixels.begin() + 4 * y * WindowWidth;
    region.insert(region.end(), row + 4 * x0, row + 4 * x1);
  }
  return region;
}

// What the executor and the presentation rely on: every unit's texture and
// sampler, the active unit, the program, the framebuffers, the viewport.
struct Bindings {
  GLint units[MaxPassInputs + 1] = {};
  GLint samplers[MaxPassInputs + 1] = {};
  GLint active = 0, program = 0, drawFramebuffer = 0, readFramebuffer = 0;
  GLint viewport[4] = {};
  bool operator==(const Bindings& other) const {
    return std::equal(std::begin(units), std::end(units), std::begin(other.units)) &&
           std::equal(std::begin(samplers), std::end(samplers), std::begin(other.samplers)) &&
           active == other.active && program == other.program && drawFramebuffer == other.drawFramebuffer &&
           readFramebuffer == other.readFramebuffer &&
           std::equal(std::begin(viewport), std::end(viewport), std::begin(other.viewport));
  }
};

Bindings CurrentBindings() {
  Bindings bindings;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &bindings.active);
  for (int unit = 0; unit <= MaxPassInputs; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bindings.units[unit]);
    glGetIntegerv(GL_SAMPLER_BINDING, &bindings.samplers[unit]);
  }
  glActiveTexture(GLenum(bindings.active));
  glGetIntegerv(GL_CURRENT_PROGRAM, &bindings.program);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bindings.drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bindings.readFramebuffer);
  glGetIntegerv(GL_VIEWPORT, bindings.viewport);
  return bindings;
}

std::vector<float> TextureFloats(GLuint texture, int width, int height) {
  std::vector<float> floats(size_t(4 * width * height));
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, floats.data());
  return floats;
}

}  // namespace

TEST(Studio, ShownOrHiddenItLeavesEveryFrameAsDevelopmentModeWithoutIt) {
  static Engine plain, studied;
  ASSERT_EQ(LoadOffScreen(plain, Width, Height), "");
  ASSERT_EQ(LoadOffScreen(studied, Width, Height), "");
  Studio* studio = OpenStudio(studied);
  ASSERT_NE(studio, nullptr);
  ASSERT_TRUE(StudioShown(studio)) << "it starts shown";

  double now = 0;
  Playback playback;
  playback.engine = &studied;
  playback.fakeClock = FakeNow;
  playback.fakeClockData = &now;
  const GLuint window = CreateScreenFramebuffer(WindowWidth, WindowHeight);
  // The picture scaled into the window, as PresentFrame does, and the
  // overlay over it.
  const auto present = [&](double beat) {
    PresentScreen(studied.render, window, WindowWidth, WindowHeight, PictureWidth(studied), PictureHeight(studied));
    const std::vector<uint8_t> picture = ReadScreen(window, WindowWidth, WindowHeight);
    DrawStudio(studio, studied, playback, beat, 30, window, WindowWidth, WindowHeight);
    return std::make_pair(picture, ReadScreen(window, WindowWidth, WindowHeight));
  };

  // Shown: every tab once, the Targets tab on textures of every kind (the
  // G-buffer's, a blur partner, a render-once image, one that holds no
  // pixel at this size), each for two frames, as a tab comes forward at the
  // next.
  const int textures[] = {3, 5, 9, 1, 17};
  double beat = 150;
  for (int texture : textures) {
    SCOPED_TRACE("texture " + std::to_string(texture));
    ViewTexture(studio, texture);
    for (int frame = 0; frame < 2; ++frame, beat += 0.25) {
      BeforeStudioFrame(studio, studied);
      ASSERT_EQ(Frame(studied, beat), Frame(plain, beat)) << "beat " << beat;
      const auto [picture, shown] = present(beat);
      // The picture's top left is no panel's; the side panel and the strip
      // cover theirs.
      EXPECT_EQ(Region(shown, 0, 0, WindowWidth / 2, WindowHeight / 2),
                Region(picture, 0, 0, WindowWidth / 2, WindowHeight / 2));
      EXPECT_NE(Region(shown, WindowWidth - 200, 40, WindowWidth, 200),
                Region(picture, WindowWidth - 200, 40, WindowWidth, 200));
      EXPECT_NE(Region(shown, 0, WindowHeight - 20, WindowWidth / 2, WindowHeight),
                Region(picture, 0, WindowHeight - 20, WindowWidth / 2, WindowHeight));
    }
  }
  EXPECT_NE(studied.render.profiler, nullptr) << "shown, it times the passes";

  // Hidden: the frames go on as without it, nothing is drawn over them, and
  // nothing is timed.
  ToggleStudio(studio);
  for (int frame = 0; frame < 2; ++frame, beat += 0.25) {
    BeforeStudioFrame(studio, studied);
    EXPECT_EQ(studied.render.profiler, nullptr);
    ASSERT_EQ(Frame(studied, beat), Frame(plain, beat)) << "beat " << beat;
    const auto [picture, shown] = present(beat);
    EXPECT_EQ(shown, picture);
  }
  CloseStudio(studio, studied);
  glDeleteFramebuffers(1, &window);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(TargetPreview, ShowsTheChannelAskedForReadsTexelsAsTheyAreAndPutsEveryBindingBack) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  RenderState& render = engine.render;
  Frame(engine, 150);
  const GLuint colour = render.Textures[3];  // the G-buffer's first: alpha is the hit distance
  const std::vector<float> texels = TextureFloats(colour, Width, Height);  // left bound
  GLint filter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  const Bindings before = CurrentBindings();

  // Drawn at the texture's own size, nearest: each preview pixel is its
  // texel's channel times the exposure's gain, clamped.
  TargetPreview preview;
  const struct {
    PreviewChannel channel;
    int component;  // -1: the colour
    float exposure;
  } cases[] = {{PreviewChannel::Red, 0, 1}, {PreviewChannel::Alpha, 3, -4}, {PreviewChannel::Rgb, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("channel " + std::to_string(int(c.channel)));
    const GLuint shown = DrawPreview(preview, colour, Width, Height, c.channel, c.exposure, false);
    ASSERT_NE(shown, 0u);
    EXPECT_TRUE(CurrentBindings() == before) << "a binding changed";
    std::vector<uint8_t> pixels(size_t(4 * Width * Height));
    glBindTexture(GL_TEXTURE_2D, shown);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(before.units[before.active - GL_TEXTURE0]));
    int wrong = 0;
    for (int i = 0; i < Width * Height; ++i) {
      for (int k = 0; k < 3; ++k) {
        const float value = texels[size_t(4 * i + (c.component < 0 ? k : c.component))] * std::exp2(c.exposure);
        wrong += std::abs(int(pixels[size_t(4 * i + k)]) - int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255))) > 1;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  const struct {
    int x, y;
  } spots[] = {{0, 0}, {5, 7}, {Width - 1, Height - 1}};
  for (const auto& spot : spots) {
    float read[4] = {};
    ASSERT_TRUE(ReadTexel(preview, colour, spot.x, spot.y, read));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(read[k], texels[size_t(4 * (spot.y * Width + spot.x) + k)]) << spot.x << "," << spot.y;
    }
  }
  EXPECT_TRUE(CurrentBindings() == before) << "a binding changed";
  GLint filterAfter = 0;
  glBindTexture(GL_TEXTURE_2D, colour);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filterAfter);
  glBindTexture(GL_TEXTURE_2D, GLuint(before.units[before.active - GL_TEXTURE0]));
  EXPECT_EQ(filterAfter, filter) << "the demo's texture keeps its filter";
  FreePreview(preview);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
