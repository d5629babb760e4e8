// The pass plan: each pass list's reflection chain as the graph lays it out;
// which worlds the driver's compiler shows never reflect (World B today, and
// no longer once one of its materials reflects or blurs); World A's chain
// scissored to what its composite reads; the depth of field's copies left
// out; World A's copy left out; the lens pass drawn by the grading; frames
// drawn as planned are the frames drawn in full, to the byte; and a reload
// of a world or of the lens re-plans it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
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

int GBufferProgramOf(int32_t list) { return Passes[PassOfEntry(FindReflectionChain(list).gbuffer)].program; }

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
    EXPECT_EQ(PassOfEntry(chain.gbuffer), expected.gbuffer);
    EXPECT_EQ(PassOfEntry(chain.tracer), expected.tracer);
    EXPECT_EQ(chain.last - chain.tracer, 4) << "four blurs";
    EXPECT_EQ(PassOfEntry(chain.last), 7);
    EXPECT_EQ(PassOfEntry(chain.composite), expected.composite);
    EXPECT_EQ(chain.compositeUnit, 1);
    EXPECT_TRUE(PlanDependsOn(Passes[expected.gbuffer].program));
  }
  EXPECT_FALSE(PlanDependsOn(Passes[49].program)) << "the kaleidoscope plans nothing";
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

TEST(PassPlan, WorldBLeavesItsChainOutAndWorldAScissorsItToTheBlockItsCompositeReads) {
  RenderState state;
  PlanPassLists(state, StringTable);
  const ReflectionChain a = FindReflectionChain(PassListA), b = FindReflectionChain(PassListB);
  // World A: REFL_FACTOR 4, its door blurs 1, so the blurs of sizes 2, 2, 3
  // and 3 reach 7, 7, 10 and 10 texels.
  const int margin = 1 + 7 + 7 + 10 + 10;
  for (const PassList& list : PassLists) {
    const ListEntries entries = EntriesOf(list.start);
    for (int32_t e = entries.first; e < entries.end; ++e) {
      const int pass = PassOfEntry(e);
      const bool copyDepthOfFieldOrLens = pass == CopyPass || pass == DepthOfFieldFirstPass ||
                                          pass == DepthOfFieldSecondPass || pass == LensPass;
      EXPECT_EQ(state.plan[e].leftOut, (e >= b.tracer && e <= b.last) || copyDepthOfFieldOrLens) << "entry " << e;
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
  glDeleteTextures(1, &state.ZeroTexture);
  glDeleteProgram(state.TakingInProgram);
}

// With the focus settings absent from the string table, each list's depth of
// field (passes 11 and 12) only copies, colour clamped at 0: the edge
// antialiasing before it makes that clamp, the two copies are left out, and
// the bloom pyramid's first downsample and the bloom composite read the
// antialiased image in place of the copy, up to the lens pass, which draws
// over it.
TEST(PassPlan, TheDepthOfFieldCopiesAreLeftOutAndTheirReadersReadTheImageBeforeThem) {
  ASSERT_TRUE(DofFocusFixed());
  RenderState state;
  PlanPassLists(state, StringTable);
  for (const PassList& list : PassLists) {
    const DepthOfFieldRun run = FindDepthOfField(list.start);
    ASSERT_GE(run.first, 0) << "list " << list.name;
    EXPECT_EQ(PassOfEntry(run.first), DepthOfFieldFirstPass);
    EXPECT_EQ(PassOfEntry(run.last), DepthOfFieldSecondPass);
    EXPECT_EQ(run.input, PingPongTexture) << "the edge antialiasing's image";
    EXPECT_EQ(PassOfEntry(run.feeder), EdgeAntialiasingPass);
    EXPECT_EQ(run.output, GBufferColourTexture) << "the main image";
    ASSERT_TRUE(run.redrawn);
    EXPECT_EQ(PassOfEntry(run.end), LensPass);
    std::set<int> swapped;
    for (int32_t e = run.last + 1; e <= run.end; ++e) {
      if (state.plan[e].swapFrom < 0) continue;
      EXPECT_EQ(state.plan[e].swapFrom, GBufferColourTexture);
      EXPECT_EQ(state.plan[e].swapTo, PingPongTexture);
      const PassInputs& inputs = PassInputLists[PassOfEntry(e)];
      for (int i = 0; i < inputs.count; ++i)
        if (inputs.textures[i] == GBufferColourTexture) swapped.insert(PassOfEntry(e));
    }
    // In list A the edge antialiasing draws into the main image itself (see
    // the copy below), so the readers there read it where it always was.
    const std::set<int> readers = list.start == PassListA ? std::set<int>()
                                                          : std::set<int>({BloomFirstDownsamplePass, BloomCompositePass});
    EXPECT_EQ(swapped, readers) << "list " << list.name;
  }
  const std::string fxaa = RecipeSources(7)[1];
  EXPECT_EQ(fxaa, "#define DOF_FOCUS_FIXED\n") << "the edge antialiasing clamps";
  for (int program : {4, 11, 12, 13}) EXPECT_EQ(RecipeSources(program).size(), size_t(ProgramRecipes[program].count)) << program;
  glDeleteTextures(1, &state.ZeroTexture);
  glDeleteSamplers(1, &state.EdgeSampler);
  glDeleteProgram(state.TakingInProgram);
}

// List A copies its reflection composite's image (texture 7) back into the
// main image (3), which the edge antialiasing reads to draw into 7. Planned,
// the copy is left out and the antialiasing reads 7 and draws into the main
// image's target; no later entry reads either image apart from the grading,
// which reads the bloom composite's image. The other lists have a
// kaleidoscope, not a copy, in that place. With the lens drawn apart, its
// pass draws into the main image's target after that: the copy stays.
TEST(PassPlan, ListAsCopyIsLeftOutAndTheEdgeAntialiasingDrawsTheMainImage) {
  const CopyBeforeReader pair = FindCopyBeforeReader(PassListA);
  ASSERT_GE(pair.copy, 0);
  EXPECT_EQ(PassOfEntry(pair.copy), CopyPass);
  EXPECT_EQ(PassOfEntry(pair.reader), EdgeAntialiasingPass);
  EXPECT_EQ(pair.source, PingPongTexture);
  EXPECT_EQ(pair.copied, GBufferColourTexture);
  EXPECT_LT(FindCopyBeforeReader(PassListB).copy, 0);
  EXPECT_LT(FindCopyBeforeReader(PassListC).copy, 0);

  const char* strings[StringCount];
  for (int i = 0; i < StringCount; ++i) strings[i] = StringTable[i];
  const std::string apart = std::string("vec3 ACESFilm(vec3 x) { return x; }\n") + StringTable[LensEffectsFragment];
  for (const bool together : {true, false}) {
    RenderState state;
    strings[LensEffectsFragment] = together ? StringTable[LensEffectsFragment] : apart.c_str();
    PlanPassLists(state, strings);
    ASSERT_EQ(state.TakingInProgram != 0, together);
    EXPECT_EQ(state.plan[pair.copy].leftOut, together);
    const PlannedEntry& reader = state.plan[pair.reader];
    EXPECT_EQ(reader.drawInto, together ? 4 : -1);
    EXPECT_EQ(reader.swapFrom, together ? GBufferColourTexture : -1);
    EXPECT_EQ(reader.swapTo, together ? PingPongTexture : -1);
    for (int32_t e = pair.reader + 1; e < EntriesOf(PassListA).end; ++e) {
      if (state.plan[e].leftOut || state.plan[e].swapFrom < 0) continue;
      if (together) {
        EXPECT_EQ(PassOfEntry(e), GradingPass) << "only the grading reads elsewhere";
      } else {
        EXPECT_EQ(state.plan[e].swapTo, PingPongTexture) << "the depth of field's readers, pass " << PassOfEntry(e);
      }
    }
    glDeleteTextures(1, &state.ZeroTexture);
    glDeleteSamplers(1, &state.EdgeSampler);
    glDeleteProgram(state.TakingInProgram);
  }
}

// Each list ends with the lens pass and the grading, which reads the lens's
// image at its own pixel and is the last to read it: the grading is drawn by
// the plan's program, which makes the lens's colour itself from the bloom
// composite's image, and the lens pass is left out.
TEST(PassPlan, TheGradingTakesTheLensPassIn) {
  RenderState state;
  PlanPassLists(state, StringTable);
  ASSERT_NE(state.TakingInProgram, 0u);
  for (const PassList& list : PassLists) {
    const LensIntoGrading pair = FindLensIntoGrading(list.start);
    ASSERT_GE(pair.lens, 0) << "list " << list.name;
    EXPECT_EQ(PassOfEntry(pair.lens), LensPass);
    EXPECT_EQ(PassOfEntry(pair.grading), GradingPass);
    EXPECT_TRUE(state.plan[pair.lens].leftOut);
    EXPECT_EQ(state.plan[pair.grading].takesIn, 1);
    EXPECT_EQ(state.plan[pair.grading].swapFrom, GBufferColourTexture);
    EXPECT_EQ(state.plan[pair.grading].swapTo, ReflectionsTexture);
  }
  EXPECT_TRUE(PlanDependsOn(Passes[LensPass].program));
  EXPECT_TRUE(PlanDependsOn(Passes[GradingPass].program));
  const std::vector<RecipePiece> pieces =
      LensIntoGradingPieces(Passes[LensPass].program, Passes[GradingPass].program, StringTable);
  // The header's #version line, the setting, the rest of the header, the
  // lens without its #version line, the grading's main.
  ASSERT_EQ(pieces.size(), size_t(5));
  EXPECT_EQ(pieces[0].text.rfind("#version", 0), size_t(0));
  EXPECT_EQ(pieces[1].text, "#define LENS_IN_GRADING\n");
  EXPECT_EQ(pieces[3].fragment, LensEffectsFragment);
  EXPECT_NE(pieces[3].text.rfind("#version", 0), size_t(0));
  EXPECT_EQ(pieces[3].firstLine, 2);
  EXPECT_EQ(pieces[4].fragment, GradeFragment);
  glDeleteTextures(1, &state.ZeroTexture);
  glDeleteSamplers(1, &state.EdgeSampler);
  glDeleteProgram(state.TakingInProgram);
}

TEST(PassPlan, FramesDrawnAsPlannedAreTheFullFramesToTheByte) {
  const struct {
    int width, height;
  } sizes[] = {{128, 72}, {250, 141}};
  for (const auto& size : sizes) {
    Engine engine;
    ASSERT_EQ(LoadOffScreen(engine, size.width, size.height), "");
    RenderState& state = engine.render;
    PlannedEntry planned[PassListStorageSize];
    std::copy(std::begin(state.plan), std::end(state.plan), planned);
    for (const int32_t list : {PassListA, PassListB}) {
      const float beat = BeatDrawing(list);
      for (PlannedEntry& entry : state.plan) entry = PlannedEntry();
      const std::vector<uint8_t> full = Frame(state, beat);
      // Planned frames after frames elsewhere: what a scissored pass leaves
      // outside its rectangle is never read.
      std::copy(std::begin(planned), std::end(planned), state.plan);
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

  // World A's door blurring six times as far: the scissor's margin follows.
  const int32_t doorTracer = FindReflectionChain(PassListA).tracer;
  const int margin = state.plan[doorTracer].scissorMargin;
  const char* door = "scene/DoorObject.glsl";
  copy.Write(door, Replaced(copy.Read(door), "0.0, 0.0, 0.05, 1.0, 0.0)", "0.0, 0.0, 0.05, 6.0, 0.0)"));
  result = ReloadChangedShaders(folder, state);
  ASSERT_GT(result.replacedCount, 0);
  // Bound 8: reaches 49, 49, 73 and 73.
  EXPECT_EQ(state.plan[doorTracer].scissorMargin, 1 + 49 + 49 + 73 + 73) << "was " << margin;
  KeepRebuild(result);
  for (GLuint program : state.Programs) glDeleteProgram(program);
  glDeleteProgram(state.TakingInProgram);
}

// A saved lens changes the frame the grading draws with it, exactly as the
// two passes drawn apart would. They are drawn apart while the grading reads
// its image beside its own pixel (here its right-hand neighbour too), and
// while the lens builds alone but not inside the grading (here a name the
// grading also defines); together again once that is undone.
TEST(PassPlan, ASavedLensOrGradingIsDrawnAsOneOrApartAsTheirSourcesAllow) {
  ShaderCopy copy;
  ShaderFolder folder;
  Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  RenderState& state = engine.render;
  ASSERT_EQ(OpenShaderFolder(copy.dir, folder), "");
  EXPECT_EQ(ReloadChangedShaders(folder, state).replacedCount, 0);
  const LensIntoGrading pair = FindLensIntoGrading(PassListC);
  ASSERT_EQ(state.plan[pair.grading].takesIn, 1);
  const float beats[] = {BeatDrawing(PassListC), BeatDrawing(PassListA)};
  const std::vector<uint8_t> before = Frame(state, beats[0]);

  const char* lens = "post/LensEffectsProgram.glsl";
  const char* grade = "post/GradeMain.glsl";
  const char* neighbour =
      "    outColor0 = vec4(colour + texelFetch(uImages[0], ivec2(gl_FragCoord.xy) + ivec2(1, 0), 0).rgb, 1.0);";
  const struct {
    const char* file;
    const char *from, *to;
    bool together;
  } edits[] = {
      {lens, "VignetteScale = 2.19", "VignetteScale = 9.0", true},
      {grade, "    outColor0 = vec4(colour, 1.0);", neighbour, false},
      {grade, neighbour, "    outColor0 = vec4(colour, 1.0);", true},
      {lens, "// Exact signed distance", "vec3 ACESFilm(vec3 x) { return x; }\n// Exact signed distance", false},
  };
  for (const auto& edit : edits) {
    copy.Write(edit.file, Replaced(copy.Read(edit.file), edit.from, edit.to));
    ReloadResult result = ReloadChangedShaders(folder, state);
    ASSERT_EQ(result.replacedCount, 1) << edit.to;
    KeepRebuild(result);
    EXPECT_EQ(state.plan[pair.lens].leftOut, edit.together) << edit.to;
    EXPECT_EQ(state.plan[pair.grading].takesIn, edit.together ? 1 : -1) << edit.to;
    for (const float beat : beats) {
      const std::vector<uint8_t> planned = Frame(state, beat);
      PlannedEntry kept[PassListStorageSize];
      std::copy(std::begin(state.plan), std::end(state.plan), kept);
      for (PlannedEntry& entry : state.plan) entry = PlannedEntry();
      EXPECT_TRUE(Frame(state, beat) == planned) << edit.to << " at beat " << beat;
      if (beat == beats[0]) {
        EXPECT_FALSE(planned == before) << "the stronger vignette shows";
      }
      std::copy(std::begin(kept), std::end(kept), state.plan);
    }
  }
}
