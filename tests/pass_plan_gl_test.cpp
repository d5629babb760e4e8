// The pass plan: each pass list's reflection chain as the graph lays it out;
// which worlds the driver's compiler shows never reflect (World B today, and
// no longer once one of its materials reflects or blurs); World A's chain
// scissored to what its composite reads, and nothing else planned; frames
// drawn as planned are the frames drawn in full, to the byte; a reload of a
// world re-plans it; and a saved edit of a pass that only moves or touches
// up the picture shows in the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/string_table.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/pass_planning.h"
#include "engine/program_assembly.h"
#include "engine/scene_starts.h"
#include "graph/pass_executor.h"
#include "graph/pass_plan.h"
#include "graph/render_state.h"
#include "modes/shader_reload.h"
#include "platform/headless.h"
#include "platform/save_settle.h"
#include "shader_copy.h"

namespace {

constexpr int Width = 128, Height = 72;

int GBufferProgramOf(int32_t list) { return Passes[PassOfEntry(BuiltInProduction(),FindReflectionChain(BuiltInProduction(), list).gbuffer)].program; }

// World B's second material, which draws dark and smooth today.
const char WorldBMaterial[] = "Material(vec3(0.0), vec3(0.0), 1.0, 0.1, 0.0, 0.0, 0.0)";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The middle beat of the first scene that draws pass list `list`.
float BeatDrawing(int32_t list) {
  for (int32_t scene = 0; scene < ProductionTimeline.sceneCount; ++scene)
    if (ProductionTimeline.scenePassLists[scene] == list)
      return 0.5f * (SceneStart(ProductionTimeline, scene) + SceneEnd(ProductionTimeline, scene));
  ADD_FAILURE() << "no scene draws pass list " << list;
  return 0;
}

std::vector<uint8_t> Frame(RenderState& state, float beat) {
  EXPECT_TRUE(RenderFrame(state, beat / float(BeatsPerSecond), beat, false));
  return ReadScreen(state.ScreenFramebuffer, state.ScreenWidth, state.ScreenHeight);
}

// Polls the folder on seeing a save and again once it has been still for the
// settle time, by a clock of the tests' own: what the second poll did.
ReloadResult ReloadSettled(ShaderFolder& folder, RenderState& state) {
  static double nowMs = 1000;
  ReloadChangedShaders(folder, state, nowMs);
  nowMs += SaveSettleMs;
  return ReloadChangedShaders(folder, state, nowMs);
}

}  // namespace

TEST(PassPlan, EachListsReflectionChainIsItsTracerTheFourBlursAndTheComposite) {
  const struct {
    int32_t list;
    int gbuffer, tracer, composite;
  } lists[] = {{PassListA, 2, 3, 8}, {PassListB, 46, 47, 48}, {PassListC, 50, 51, 52}};
  for (const auto& expected : lists) {
    const ReflectionChain chain = FindReflectionChain(BuiltInProduction(), expected.list);
    ASSERT_GE(chain.gbuffer, 0) << "list " << expected.list;
    EXPECT_EQ(PassOfEntry(BuiltInProduction(),chain.gbuffer), expected.gbuffer);
    EXPECT_EQ(PassOfEntry(BuiltInProduction(),chain.tracer), expected.tracer);
    EXPECT_EQ(chain.last - chain.tracer, 4) << "four blurs";
    EXPECT_EQ(PassOfEntry(BuiltInProduction(),chain.last), 7);
    EXPECT_EQ(PassOfEntry(BuiltInProduction(),chain.composite), expected.composite);
    EXPECT_EQ(chain.compositeUnit, 1);
    EXPECT_TRUE(PlanDependsOn(BuiltInProduction(), Passes[expected.gbuffer].program));
  }
  EXPECT_FALSE(PlanDependsOn(BuiltInProduction(), Passes[49].program)) << "the kaleidoscope plans nothing";
}

TEST(PassPlan, OnlyAWorldWithoutReflectingOrBlurredMaterialsNeverReflects) {
  EXPECT_FALSE(WorldNeverReflects(BuiltInProduction(), GBufferProgramOf(PassListA), StringTable)) << "World A's door reflects";
  EXPECT_TRUE(WorldNeverReflects(BuiltInProduction(), GBufferProgramOf(PassListB), StringTable));
  EXPECT_FALSE(WorldNeverReflects(BuiltInProduction(), GBufferProgramOf(PassListC), StringTable));

  // The same world with one material changed: reflecting a little, or
  // blurring what it does not reflect, or reflecting only some of the time.
  const char* const changes[] = {
      "Material(vec3(0.0), vec3(0.0), 1.0, 0.1, 0.5, 0.0, 0.0)",
      "Material(vec3(0.0), vec3(0.0), 1.0, 0.1, 0.0, 0.3, 0.0)",
      "Material(vec3(0.0), vec3(0.0), 1.0, 0.1, step(0.5, fract(uBeats)), 0.0, 0.0)",
  };
  for (const char* change : changes) {
    const char* strings[StringCount];
    for (int i = 0; i < StringCount; ++i) strings[i] = StringTable[i];
    std::string field;
    for (const FragmentFile& file : FragmentFiles) {
      if (std::string(file.path) != "scene/WorldBField.glsl") continue;
      field = Replaced(StringTable[file.string], WorldBMaterial, change);
      strings[file.string] = field.c_str();
    }
    EXPECT_FALSE(WorldNeverReflects(BuiltInProduction(), GBufferProgramOf(PassListB), strings)) << change;
  }
}

// The passes between a chain's tracer and its composite are measured by
// drawing them, not taken on trust: a blur that spreads twice as far
// widens World A's margin to match; one that makes light of nothing (the
// blurs of zeros are no longer zeros), or whose spacing follows the time
// (which no probe holds still), keeps World B's chain and draws World A's
// whole.
TEST(PassPlan, TheChainsBlursAreMeasuredByDrawingThem) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, 64, 36), "");
  RenderState& state = engine.render;
  const ReflectionChain a = FindReflectionChain(BuiltInProduction(), PassListA), b = FindReflectionChain(BuiltInProduction(), PassListB);
  const std::string blur = StringTable[BlurFragment];
  const struct {
    const char* what;
    std::string source;
    int margin;  // World A's; 0: drawn whole
    bool worldBLeftOut;
  } cases[] = {
      {"as written", blur, 1 + 7 + 7 + 10 + 10, true},
      {"twice as far", Replaced(Replaced(blur, "f - 3.0 * a", "f - 6.0 * a"), "b += a", "b += 2.0 * a"),
       1 + 13 + 13 + 19 + 19, true},
      {"light of nothing", Replaced(blur, "outColor0 = sum;", "outColor0 = sum + 0.001;"), 0, false},
      {"spaced by the time",
       Replaced(Replaced(blur, "uniform float g;", "uniform float g, uBeats;"), "uBlurSize * s",
                "uBlurSize * s * (1.0 + uBeats)"),
       0, false},
  };
  const int blurProgram = Passes[PassOfEntry(BuiltInProduction(),a.tracer + 1)].program;
  const GLuint written = state.Programs[blurProgram];
  for (const auto& c : cases) {
    const std::string source = c.source;
    const char* const sources[] = {source.c_str()};
    state.Programs[blurProgram] = CompileFragmentProgram(1, sources, c.what);
    PlanPassLists(state, StringTable);
    // A tap's place rounds in floats: a texel more of spread is the rounding.
    EXPECT_GE(state.plan[a.tracer].scissorMargin, c.margin) << c.what;
    EXPECT_LE(state.plan[a.tracer].scissorMargin, c.margin > 0 ? c.margin + 4 : 0) << c.what;
    EXPECT_EQ(state.plan[a.tracer].scissorDivisor, c.margin > 0 ? 4 : 0) << c.what;
    EXPECT_EQ(state.plan[b.tracer].leftOut, c.worldBLeftOut) << c.what;
    EXPECT_EQ(state.plan[b.composite].zeroInputUnit, c.worldBLeftOut ? 1 : -1) << c.what;
    glDeleteProgram(state.Programs[blurProgram]);
  }
  state.Programs[blurProgram] = written;
  PlanPassLists(state, StringTable);
}

TEST(PassPlan, WorldBLeavesItsChainOutAndWorldAScissorsItToTheBlockItsCompositeReads) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, 64, 36), "");
  const RenderState& state = engine.render;
  const ReflectionChain a = FindReflectionChain(BuiltInProduction(), PassListA), b = FindReflectionChain(BuiltInProduction(), PassListB);
  // World A: REFL_FACTOR 4, its door blurs 1, so the blurs of sizes 2, 2, 3
  // and 3, drawn over one lit texel, reach 6, 6, 9 and 9 texels, and a
  // texel more each for the rounding of their taps' places.
  const int margin = 1 + 7 + 7 + 10 + 10;
  for (const PassList& list : PassLists) {
    const ListEntries entries = EntriesOf(BuiltInProduction(),list.start);
    for (int32_t e = entries.first; e < entries.end; ++e) {
      EXPECT_EQ(state.plan[e].leftOut, e >= b.tracer && e <= b.last) << "entry " << e;
      EXPECT_EQ(state.plan[e].zeroInputUnit, e == b.composite ? 1 : -1) << "entry " << e;
      const bool scissored = e >= a.tracer && e <= a.last;
      EXPECT_EQ(state.plan[e].scissorDivisor, scissored ? 4 : 0) << "entry " << e;
      EXPECT_EQ(state.plan[e].scissorMargin, scissored ? margin : 0) << "entry " << e;
    }
  }
  // At 1280x720 the composite reads texels 0 to 320 and 0 to 180 (and
  // touches the next with a zero weight).
  EXPECT_EQ(ScissorSide(state.plan[a.tracer], 1280), 322 + margin);
  EXPECT_EQ(ScissorSide(state.plan[a.tracer], 720), 182 + margin);
  EXPECT_EQ(ScissorSide(state.plan[a.tracer], 40), 40) << "never more than the side";
  EXPECT_EQ(ScissorSide(state.plan[0], 1280), 1280) << "not scissored";
}

TEST(PassPlan, FramesDrawnAsPlannedAreTheFullFramesToTheByte) {
  const struct {
    int width, height;
  } sizes[] = {{128, 72}, {250, 141}};
  for (const auto& size : sizes) {
    Engine engine;
    ASSERT_EQ(LoadOffScreen(engine, size.width, size.height), "");
    RenderState& state = engine.render;
    const std::vector<PlannedEntry> planned(std::begin(state.plan), std::end(state.plan));
    for (const int32_t list : {PassListA, PassListB}) {
      const float beat = BeatDrawing(list);
      for (PlannedEntry& entry : state.plan) entry = PlannedEntry();
      const std::vector<uint8_t> full = Frame(state, beat);
      // Planned frames after frames elsewhere: what a scissored pass leaves
      // outside its rectangle is never read.
      std::copy(planned.begin(), planned.end(), state.plan);
      Frame(state, BeatDrawing(PassListC));
      Frame(state, beat + 1);
      EXPECT_TRUE(Frame(state, beat) == full) << "list " << list << " at " << size.width << "x" << size.height;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }
}

TEST(PassPlan, ASavedWorldThatNowReflectsIsDrawnInFullAndAnUndoLeavesItOutAgain) {
  ShaderCopy copy;
  ShaderFolder folder;
  RenderState state;
  for (int k = 0; k < ProgramCount; ++k) state.Programs[k] = CompileRecipe(BuiltInProduction(), k);
  PlanPassLists(state, StringTable);
  ASSERT_EQ(OpenShaderFolder(copy.dir, BuiltInProduction(), folder), "");
  EXPECT_EQ(ReloadSettled(folder, state).replacedCount, 0);
  const int32_t tracer = FindReflectionChain(BuiltInProduction(), PassListB).tracer;
  ASSERT_TRUE(state.plan[tracer].leftOut);

  const char* field = "scene/WorldBField.glsl";
  copy.Write(field, Replaced(copy.Read(field), WorldBMaterial, "Material(vec3(0.0), vec3(0.0), 1.0, 0.1, 0.5, 0.0, 0.0)"));
  ReloadResult result = ReloadSettled(folder, state);
  ASSERT_GT(result.replacedCount, 0);
  EXPECT_FALSE(state.plan[tracer].leftOut) << "the reflections are drawn again";
  UndoRebuild(folder, state, result);
  EXPECT_TRUE(state.plan[tracer].leftOut) << "the world as it was reflects nothing";

  // World A's door blurring six times as far: the scissor's margin follows.
  const int32_t doorTracer = FindReflectionChain(BuiltInProduction(), PassListA).tracer;
  const int margin = state.plan[doorTracer].scissorMargin;
  const char* door = "scene/DoorObject.glsl";
  copy.Write(door, Replaced(copy.Read(door), "0.0, 0.0, 0.05, 1.0, 0.0)", "0.0, 0.0, 0.05, 6.0, 0.0)"));
  result = ReloadSettled(folder, state);
  ASSERT_GT(result.replacedCount, 0);
  // Bound 8: reaches 48, 48, 72 and 72, a texel more each for rounding
  // (and up to one more where a tap's place rounds the other way).
  EXPECT_GE(state.plan[doorTracer].scissorMargin, 1 + 49 + 49 + 73 + 73) << "was " << margin;
  EXPECT_LE(state.plan[doorTracer].scissorMargin, 1 + 50 + 50 + 74 + 74) << "was " << margin;
  KeepRebuild(result);
  for (GLuint program : state.Programs) glDeleteProgram(program);
  glDeleteTextures(1, &state.ZeroTexture);
  glDeleteSamplers(1, &state.EdgeSampler);
}

// An edit of a pass that copies its image (World A's copy, the depth of
// field with its focus fixed) or only touches it up (the lens), saved while
// the demo runs, shows in the next frame of a list that draws it (each edit
// halves the colour); saving the text as it was brings the frame back to the
// byte.
TEST(PassPlan, ASavedEditOfACopyingOrTouchingUpPassShowsInTheNextFrame) {
  ShaderCopy copy;
  ShaderFolder folder;
  Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  RenderState& state = engine.render;
  ASSERT_EQ(OpenShaderFolder(copy.dir, BuiltInProduction(), folder), "");
  EXPECT_EQ(ReloadSettled(folder, state).replacedCount, 0);
  const struct {
    const char* file;
    const char *from, *to;
    int32_t list;
  } edits[] = {
      {"scene/CopyMain.glsl", "outColor0 = texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0);",
       "outColor0 = texelFetch(uImages[0], ivec2(gl_FragCoord.xy), 0) * vec4(0.5, 0.5, 0.5, 1.0);", PassListA},
      {"post/DofLibrary.glsl", "c = vec4(max(t.rgb, 0.0), t.a);", "c = vec4(max(t.rgb, 0.0) * 0.5, t.a);", PassListB},
      {"post/LensEffectsProgram.glsl", "outColor = vec4(Vignette(", "outColor = 0.5 * vec4(Vignette(", PassListC},
  };
  const auto saveAndReload = [&](const char* file, const std::string& text) {
    copy.Write(file, text);
    ReloadResult result = ReloadSettled(folder, state);
    EXPECT_GT(result.replacedCount, 0) << file;
    if (result.rerunPrecalc) RenderFrame(state, 0.0f, 0.0f, true);
    KeepRebuild(result);
    WorkOutSceneStarts(state);
  };
  for (const auto& edit : edits) {
    const float beat = BeatDrawing(edit.list);
    const std::vector<uint8_t> before = Frame(state, beat);
    const std::string text = copy.Read(edit.file);
    saveAndReload(edit.file, Replaced(text, edit.from, edit.to));
    EXPECT_FALSE(Frame(state, beat) == before) << edit.file;
    saveAndReload(edit.file, text);
    EXPECT_TRUE(Frame(state, beat) == before) << edit.file << " as it was";
  }
}
