// The pass plan: each pass list's reflection chain as the graph lays it out;
// which worlds the driver's compiler shows never reflect (World B today, and
// no longer once one of its materials reflects or blurs); that a World B
// frame drawn with its chain left out is the frame drawn in full, to the
// byte, and that a reload of a world re-plans it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/production.h"
#include "data/string_table.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/pass_planning.h"
#include "engine/program_assembly.h"
#include "graph/pass_executor.h"
#include "graph/pass_plan.h"
#include "graph/render_state.h"
#include "modes/shader_reload.h"
#include "platform/headless.h"
#include "shader_copy.h"

namespace {

constexpr int Width = 128, Height = 72;

int PassAt(int32_t entry) { return PassListStorage[entry]; }

int GBufferProgramOf(int32_t list) { return Passes[PassAt(FindReflectionChain(list).gbuffer)].program; }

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

}  // namespace

TEST(PassPlan, EachListsReflectionChainIsItsTracerTheFourBlursAndTheComposite) {
  const struct {
    int32_t list;
    int gbuffer, tracer, composite;
  } lists[] = {{PassListA, 2, 3, 8}, {PassListB, 46, 47, 48}, {PassListC, 50, 51, 52}};
  for (const auto& expected : lists) {
    const ReflectionChain chain = FindReflectionChain(expected.list);
    ASSERT_GE(chain.gbuffer, 0) << "list " << expected.list;
    EXPECT_EQ(PassAt(chain.gbuffer), expected.gbuffer);
    EXPECT_EQ(PassAt(chain.tracer), expected.tracer);
    EXPECT_EQ(chain.last - chain.tracer, 4) << "four blurs";
    EXPECT_EQ(PassAt(chain.last), 7);
    EXPECT_EQ(PassAt(chain.composite), expected.composite);
    EXPECT_EQ(chain.compositeUnit, 1);
    EXPECT_TRUE(PlanDependsOn(Passes[expected.gbuffer].program));
  }
  EXPECT_FALSE(PlanDependsOn(Passes[45].program)) << "the grading plans nothing";
}

TEST(PassPlan, OnlyAWorldWithoutReflectingOrBlurredMaterialsNeverReflects) {
  EXPECT_FALSE(WorldNeverReflects(GBufferProgramOf(PassListA), StringTable)) << "World A's door reflects";
  EXPECT_TRUE(WorldNeverReflects(GBufferProgramOf(PassListB), StringTable));
  EXPECT_FALSE(WorldNeverReflects(GBufferProgramOf(PassListC), StringTable));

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
    EXPECT_FALSE(WorldNeverReflects(GBufferProgramOf(PassListB), strings)) << change;
  }
}

TEST(PassPlan, AWorldBFrameWithItsChainLeftOutIsTheFullFrameToTheByte) {
  static Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  RenderState& state = engine.render;
  const ReflectionChain b = FindReflectionChain(PassListB);
  for (int32_t e = 0; e < PassListStorageSize; ++e) {
    const bool inB = e >= b.tracer && e <= b.last;
    EXPECT_EQ(state.plan[e].leftOut, inB) << "entry " << e;
    EXPECT_EQ(state.plan[e].zeroInputUnit, e == b.composite ? 1 : -1) << "entry " << e;
  }

  const float beat = BeatDrawing(PassListB);
  const std::vector<uint8_t> planned = Frame(state, beat);
  for (PlannedEntry& entry : state.plan) entry = PlannedEntry();
  const std::vector<uint8_t> full = Frame(state, beat);
  EXPECT_TRUE(planned == full);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(PassPlan, ASavedWorldThatNowReflectsIsDrawnInFullAndAnUndoLeavesItOutAgain) {
  ShaderCopy copy;
  ShaderFolder folder;
  RenderState state;
  for (int k = 0; k < ProgramCount; ++k) state.Programs[k] = CompileRecipe(k);
  PlanPassLists(state, StringTable);
  ASSERT_EQ(OpenShaderFolder(copy.dir, folder), "");
  EXPECT_EQ(ReloadChangedShaders(folder, state).replacedCount, 0);
  const int32_t tracer = FindReflectionChain(PassListB).tracer;
  ASSERT_TRUE(state.plan[tracer].leftOut);

  const char* field = "scene/WorldBField.glsl";
  copy.Write(field, Replaced(copy.Read(field), WorldBMaterial, "Material(vec3(0.0), vec3(0.0), 1.0, 0.1, 0.5, 0.0, 0.0)"));
  ReloadResult result = ReloadChangedShaders(folder, state);
  ASSERT_GT(result.replacedCount, 0);
  EXPECT_FALSE(state.plan[tracer].leftOut) << "the reflections are drawn again";
  UndoRebuild(folder, state, result);
  EXPECT_TRUE(state.plan[tracer].leftOut) << "the world as it was reflects nothing";
  for (GLuint program : state.Programs) glDeleteProgram(program);
}
