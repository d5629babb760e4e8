// The pass executor against marker programs: which passes draw in precalc and
// normal frames, what each pass is sent, how uniform values persist across
// scenes, and how a failed program leaves the frame going.
#include <gtest/gtest.h>

#include <cstring>

#include "gl_harness.h"
#include "graph/pass_executor.h"
#include "graph/render_targets.h"
#include "graph/render_state.h"
#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/program_assembly.h"
#include "engine/scene_starts.h"
#include "platform/headless.h"
#include "data/timeline_builder.h"

namespace {

constexpr int Width = 128, Height = 72;  // the 1/64 targets are 2 x 1

// Every program slot gets a program that writes what it was sent, and samples
// all ten inputs (scaled by a zero the compiler cannot see) so that every
// sampler stays active.
const char MarkerProgram[] = R"glsl(#version 420
uniform float uBeats, uSeconds, uFlicker, uKaleido, uGamma, uZero;
uniform sampler2D uImages[10];
out vec4 o;
void main()
{
    vec4 inputs = vec4(0.0);
    for (int i = 0; i < 10; ++i) inputs += texelFetch(uImages[i], ivec2(0), 0);
    o = vec4(uBeats, uFlicker, uSeconds, uKaleido + uGamma) + uZero * inputs;
}
)glsl";

// The blur slot writes its pass constants instead.
const char BlurMarkerProgram[] = R"glsl(#version 420
uniform vec2 uDirection;
uniform float uBlurSize, g;
out vec4 o;
void main() { o = vec4(uDirection, uBlurSize, g); }
)glsl";

// Two World C scenes: the first animates uKaleido, the second does not.
const std::vector<SceneSource>& FixtureScenes() {
  static const std::vector<SceneSource> scenes = {
      {0, 8, PassListC, {Track("uKaleido", {Keys(0, 0).Linear(8, 8)}), Track("uGamma", {Constant(1)})}},
      {8, 16, PassListC, {Track("uFlicker", {Keys(0, 0).Linear(8, 8)}), Track("uGamma", {Constant(2)})}},
  };
  return scenes;
}

struct Fixture {
  PackedTimeline packed;
  Timeline timeline;
  RenderState engine;
};

void UseFixtureTimeline(Fixture& f) {
  std::string error;
  f.packed = PackTimeline(FixtureScenes(), BuiltInGraph(), error);
  ASSERT_EQ(error, "");
  f.timeline = ViewOf(f.packed, BuiltInGraph().stringPointers.data());
  f.engine.timeline = &f.timeline;
}

void MakeMarkerEngine(Fixture& f) {
  UseFixtureTimeline(f);
  RenderState& e = f.engine;
  e.ScreenWidth = Width;
  e.ScreenHeight = Height;
  e.ScreenFramebuffer = CreateScreenFramebuffer(Width, Height);
  const char* const marker[] = {MarkerProgram};
  const char* const blur[] = {BlurMarkerProgram};
  for (int k = 0; k < ProgramCount; ++k) e.Programs[k] = CompileFragmentProgram(1, k == 4 ? blur : marker, "marker");
  CreateRenderTargets(e);
}

Pixel TexturePixel(const RenderState& e, int texture) {
  Pixel p;
  glBindTexture(GL_TEXTURE_2D, e.Textures[texture]);
  std::vector<float> all;
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  all.resize(size_t(w) * h * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, all.data());
  std::memcpy(p.data(), all.data(), sizeof p);
  return p;
}

void FillEveryTexture(const RenderState& e, float value) {
  const float fill[4] = {value, value, value, value};
  for (GLuint texture : e.Textures) glClearTexImage(texture, 0, GL_RGBA, GL_FLOAT, fill);
}

uint8_t ScreenRed(const RenderState& e) { return ReadScreen(e.ScreenFramebuffer, Width, Height)[0]; }

void ClearScreen(const RenderState& e, float grey) {
  glBindFramebuffer(GL_FRAMEBUFFER, e.ScreenFramebuffer);
  glClearColor(grey, grey, grey, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

float UniformValue(GLuint program, const char* name) {
  float value[4] = {};
  glGetUniformfv(program, glGetUniformLocation(program, name), value);
  return value[0];
}

}  // namespace

TEST(PassExecutor, PrecalcDrawsEveryOffscreenPassAndNormalFramesSkipTheRenderOnceOnes) {
  Fixture f;
  MakeMarkerEngine(f);
  const RenderState& e = f.engine;

  FillEveryTexture(e, -1);
  ClearScreen(e, 0.25f);
  ASSERT_TRUE(RenderFrame(f.engine, 0, 0, true));
  for (int t = 1; t < TargetCount; ++t) {
    EXPECT_NE(TexturePixel(e, TextureIndex(BuiltInProduction(),t, 0))[0], -1.0f) << "precalc must draw target " << t;
  }
  EXPECT_EQ(ScreenRed(e), 64) << "precalc must not draw the screen";

  FillEveryTexture(e, -1);
  ASSERT_TRUE(RenderFrame(f.engine, 1, 2.5f, false));
  for (int t = 1; t < TargetCount; ++t) {
    const bool renderOnce = RenderTargets[t].isStatic != 0;
    EXPECT_EQ(TexturePixel(e, TextureIndex(BuiltInProduction(),t, 0))[0] == -1.0f, renderOnce) << "normal frame, target " << t;
  }
  EXPECT_EQ(ScreenRed(e), 255) << "a normal frame ends on the screen";
}

TEST(PassExecutor, EachPassGetsItsOwnConstantsGlobalBeatsAndSceneLocalTracks) {
  Fixture f;
  MakeMarkerEngine(f);
  const RenderState& e = f.engine;
  ASSERT_TRUE(RenderFrame(f.engine, 4.5f, 10.0f, false));
  // Target 7 (texture 8) is last written by the vertical size-3 bloom blur,
  // its partner (texture 9) by the horizontal one; both without alpha scaling.
  EXPECT_EQ(TexturePixel(e, 8), (Pixel{0, 1, 3, 0}));
  EXPECT_EQ(TexturePixel(e, 9), (Pixel{1, 0, 3, 0}));
  // Target 6 (texture 7) is last written by the edge pass: global beat,
  // scene-local track, seconds, and uKaleido kept from scene 0 plus uGamma 2.
  const Pixel edge = TexturePixel(e, 7);
  EXPECT_EQ(edge[0], 10.0f);
  EXPECT_EQ(edge[1], 2.0f);
  EXPECT_EQ(edge[2], 4.5f);
  EXPECT_EQ(edge[3], 2.0f) << "uKaleido was never sent in this engine, so only uGamma counts";
}

TEST(PassExecutor, InputsGoToUnitsAndSamplersAndLaterUnitsKeepEarlierBindings) {
  Fixture f;
  MakeMarkerEngine(f);
  const RenderState& e = f.engine;
  ASSERT_TRUE(RenderFrame(f.engine, 1, 2, false));
  // The composite (pass 43) binds eight inputs; vignette and grading one each.
  const int boundTextures[8] = {3, 8, 10, 2, 13, 15, 17, 0};
  for (int unit = 0; unit < 8; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), e.Textures[boundTextures[unit]]) << "unit " << unit;
  }
  GLint compositeSamplers[10];
  for (int i = 0; i < 10; ++i) {
    const std::string name = "uImages[" + std::to_string(i) + "]";
    glGetUniformiv(e.Programs[11], glGetUniformLocation(e.Programs[11], name.c_str()), &compositeSamplers[i]);
    EXPECT_EQ(compositeSamplers[i], i < 8 ? i : 0) << name;
  }
}

// A scene inherits what the last frame at 60 frames a second of the scenes
// before it sends, worked out at loading: played at any frame rate, or drawn
// alone, a frame of scene 1 finds the same values in every program.
TEST(PassExecutor, ScenesInheritTheLastFrameAtSixtyOfTheScenesBeforeThem) {
  const float seconds = 9 / BeatsPerSecond, beats = 9;
  Fixture played;
  MakeMarkerEngine(played);
  ASSERT_TRUE(RenderFrame(played.engine, 0, 0, true));
  WorkOutSceneStarts(played.engine);
  // Frames a tenth of a second apart, then a sixtieth: scene 0's last frame
  // falls elsewhere than at 60 frames a second.
  for (float t = 0; t < 7.9f / BeatsPerSecond; t += 0.1f) {
    ASSERT_TRUE(RenderFrame(played.engine, t, t * BeatsPerSecond, false));
  }
  ASSERT_TRUE(RenderFrame(played.engine, seconds, beats, false));
  const GLuint kaleido = played.engine.Programs[21];
  const float inherited = UniformValue(kaleido, "uKaleido");
  EXPECT_FLOAT_EQ(inherited, LastFrameOfScene(8, BeatsPerSecond).beat) << "scene 1 keeps uKaleido at scene 0's last frame at 60";
  EXPECT_GT(inherited, 7.9f);
  EXPECT_EQ(UniformValue(played.engine.Programs[17], "uKaleido"), 0) << "a World B program was never used";
  EXPECT_EQ(UniformValue(played.engine.Programs[0], "uGamma"), 1) << "render-once passes saw only the precalc frame";

  Fixture alone;
  MakeMarkerEngine(alone);
  ASSERT_TRUE(RenderFrame(alone.engine, 0, 0, true));
  WorkOutSceneStarts(alone.engine);
  ASSERT_TRUE(RenderFrame(alone.engine, seconds, beats, false));
  for (int k = 0; k < ProgramCount; ++k) {
    for (const char* name : {"uKaleido", "uGamma", "uFlicker"}) {
      EXPECT_EQ(UniformValue(alone.engine.Programs[k], name), UniformValue(played.engine.Programs[k], name))
          << "program " << k << ", " << name;
    }
  }
  EXPECT_EQ(ReadScreen(alone.engine.ScreenFramebuffer, Width, Height),
            ReadScreen(played.engine.ScreenFramebuffer, Width, Height));
}

TEST(PassExecutor, AFailedProgramKeepsItsSlotAndTheFrameCompletes) {
  Fixture f;
  MakeMarkerEngine(f);
  const char* const broken[] = {"#version 420\nout vec4 o;\nvoid main() { o = notDeclared; }\n"};
  testing::internal::CaptureStderr();
  f.engine.Programs[7] = CompileFragmentProgram(1, broken, "program 7");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("program 7"), std::string::npos) << said;
  EXPECT_NE(said.find("notDeclared"), std::string::npos) << "the driver's log is shown: " << said;
  EXPECT_NE(f.engine.Programs[7], 0u);
  ClearScreen(f.engine, 0);
  EXPECT_TRUE(RenderFrame(f.engine, 1, 2, false));
  EXPECT_EQ(ScreenRed(f.engine), 255) << "the passes after the failed one still draw";
  EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION)) << "using the failed program is the one error";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(PassExecutor, PastTheLastSceneNothingIsDrawn) {
  Fixture f;
  MakeMarkerEngine(f);
  ClearScreen(f.engine, 0.5f);
  FillEveryTexture(f.engine, -1);
  EXPECT_FALSE(RenderFrame(f.engine, 10, 16, false));
  EXPECT_EQ(ScreenRed(f.engine), 128);
  EXPECT_EQ(TexturePixel(f.engine, 3)[0], -1.0f);
}

// WebGL2 refuses a draw into an enabled attachment the program writes no
// output to, and desktop GL leaves such an attachment undefined: a pass
// enables only the attachments its program writes. Here World C's G-buffer
// program writes all three attachments of its target, and the later passes
// into that target (composite, kaleidoscope) write only the first.
TEST(PassExecutor, AttachmentsAProgramWritesNoOutputToKeepTheirContents) {
  Fixture f;
  MakeMarkerEngine(f);
  RenderState& e = f.engine;
  const char ThreeOutputs[] = R"glsl(#version 420
layout(location = 0) out vec4 a;
layout(location = 1) out vec4 b;
layout(location = 2) out vec4 c;
void main() { a = vec4(10.0); b = vec4(11.0); c = vec4(12.0); }
)glsl";
  const char* const source[] = {ThreeOutputs};
  constexpr int WorldCGBuffer = 18, GBufferTarget = 4;
  e.Programs[WorldCGBuffer] = CompileFragmentProgram(1, source, "three outputs");
  FillEveryTexture(e, -7);
  ASSERT_TRUE(RenderFrame(e, 1, 2, false));
  EXPECT_EQ(TexturePixel(e, TextureIndex(BuiltInProduction(),GBufferTarget, 1)), (Pixel{11, 11, 11, 11}));
  EXPECT_EQ(TexturePixel(e, TextureIndex(BuiltInProduction(),GBufferTarget, 2)), (Pixel{12, 12, 12, 12}));
  EXPECT_NE(TexturePixel(e, TextureIndex(BuiltInProduction(),GBufferTarget, 0))[0], 10) << "a later one-output pass wrote attachment 0";
}
