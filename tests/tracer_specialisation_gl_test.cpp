// The tracer's two shortcuts change no byte of a frame. The material after
// the march: every world's frames with it and without it. The scenes'
// program variants: frames drawn with them and with the general programs,
// and after a live shader reload and a timeline replacement, which make
// them anew; and what a scene holds constant, over small timelines: a
// constant track, a keyed track that stays flat, one that moves, and no
// track, where the value comes from the scene before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/production.h"
#include "data/timeline_builder.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/program_variants.h"
#include "engine/scene_starts.h"
#include "graph/pass_executor.h"
#include "modes/shader_reload.h"
#include "platform/headless.h"
#include "platform/save_settle.h"
#include "shader_copy.h"

namespace {

constexpr int Width = 160, Height = 90;

// A beat in scenes of each world, World C's last scene (which holds
// nothing of what it steers) among them.
constexpr float Beats[] = {8.5f, 48, 64.25f, 128, 144, 160, 200.75f, 230.25f, 260.5f, 290.5f, 330.75f, 390.25f};

std::vector<uint8_t> Frame(Engine& engine, float beat) {
  EXPECT_TRUE(RenderFrame(engine.render, beat / BeatsPerSecond, beat, false)) << "beat " << beat;
  return ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
}

std::string Load(Engine& engine, const Production& production, const Timeline& timeline) {
  engine.render.production = &production;
  engine.render.timeline = &timeline;
  const std::string problem = LoadOffScreen(engine, Width, Height);
  FinishVariants(engine.render);
  return problem;
}

int ProgramNamed(const Production& production, const std::string& name) {
  for (int k = 0; k < ProgramCountOf(production); ++k)
    if (production.programs[size_t(k)].name == name) return k;
  return -1;
}

// Whether the scene at `beat` draws some program with a variant.
bool DrawsAVariant(const RenderState& state, float beat) {
  const int32_t scene = FindScene(*state.timeline, beat).scene;
  for (int k = 0; k < ProgramCountOf(*state.production); ++k)
    if (ProgramDrawn(state, scene, k) != state.Programs[k]) return true;
  return false;
}

}  // namespace

TEST(MaterialAfterMarch, EveryWorldDrawsTheSameFramesWithItAndWithout) {
  static const Production with = WithMaterialAfterMarch(BuiltInProduction(), true);
  static const Production without = WithMaterialAfterMarch(BuiltInProduction(), false);
  static Engine on, off;
  ASSERT_EQ(Load(on, with, with.timeline), "");
  ASSERT_EQ(Load(off, without, without.timeline), "");
  for (float beat : Beats) EXPECT_EQ(Frame(on, beat), Frame(off, beat)) << "beat " << beat;
}

TEST(SceneVariants, ScenesDrawTheSameFramesWithTheirVariantsAsWithTheGeneralPrograms) {
  static Engine engine;
  ASSERT_EQ(Load(engine, BuiltInProduction(), BuiltInProduction().timeline), "");
  RenderState& state = engine.render;
  ASSERT_FALSE(state.variants.empty());
  for (float beat : Beats) {
    const std::vector<uint8_t> specialised = Frame(engine, beat);
    // World C's last scene and World A's hold nothing that steers them.
    if (beat < 200 || beat >= 272) {
      EXPECT_TRUE(DrawsAVariant(state, beat)) << "beat " << beat;
    }
    const std::vector<int32_t> variants = state.sceneVariants;
    state.sceneVariants.assign(variants.size(), -1);
    EXPECT_EQ(specialised, Frame(engine, beat)) << "beat " << beat;
    state.sceneVariants = variants;
  }
}

// A live save of World B's field, then a timeline that turns its triangles
// on in scene 14: each time the variants are made anew from the new text
// and values, and frames are those of an engine loaded with both.
TEST(SceneVariants, AfterAShaderReloadAndATimelineReplacementFramesAreThoseOfAFreshLoad) {
  const Production& demo = BuiltInProduction();
  static Engine live;
  ASSERT_EQ(Load(live, demo, demo.timeline), "");

  // Another fog colour, and other triangles.
  ShaderCopy copy;
  std::string field = copy.Read("scene/WorldBField.glsl");
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"vec3(0.2, 0.3, 0.4)", "vec3(0.4, 0.3, 0.2)"},
                                 {"vec3(2.0 * v, 1.0, 5.0)", "vec3(5.0, 1.0, 2.0 * v)"}}) {
    const size_t at = field.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    field.replace(at, from.size(), to);
  }
  ShaderFolder folder;
  ASSERT_EQ(OpenShaderFolder(copy.dir, demo, folder), "");
  // The first polls find the files as loaded; a save is read once settled.
  ReloadChangedShaders(folder, live.render, 1000);
  ReloadChangedShaders(folder, live.render, 1000 + SaveSettleMs);
  copy.Write("scene/WorldBField.glsl", field);
  ReloadChangedShaders(folder, live.render, 2000);
  ReloadResult reloaded = ReloadChangedShaders(folder, live.render, 2000 + SaveSettleMs);
  ASSERT_GT(reloaded.replacedCount, 0);
  KeepRebuild(reloaded);
  WorkOutSceneStarts(live.render);
  FinishVariants(live.render);

  static Production edited = demo;
  for (size_t i = 0; i < edited.fragmentFiles.size(); ++i)
    if (edited.fragmentFiles[i] == "scene/WorldBField.glsl") edited.strings[i] = field;
  RefreshViews(edited);
  static Engine fresh;
  ASSERT_EQ(Load(fresh, edited, edited.timeline), "");
  for (float beat : {290.5f, 390.25f}) {
    EXPECT_EQ(Frame(live, beat), Frame(fresh, beat)) << "beat " << beat << " after the reload";
    EXPECT_TRUE(DrawsAVariant(live.render, beat)) << "beat " << beat;
  }

  std::vector<SceneSource> scenes = ProductionScenes();
  for (TrackSource& track : scenes[14].tracks)
    if (track.name == "uNeedsMoreParty") track.components = {Constant(1)};
  std::string error;
  static const PackedTimeline packed = PackTimeline(scenes, demo, error);
  ASSERT_EQ(error, "");
  static const Timeline party = ViewOf(packed, edited.stringPointers.data());
  live.render.timeline = &party;
  WorkOutSceneStarts(live.render);
  FinishVariants(live.render);
  static Engine freshParty;
  ASSERT_EQ(Load(freshParty, edited, party), "");
  for (float beat : {290.5f, 316.25f}) {
    EXPECT_EQ(Frame(live, beat), Frame(freshParty, beat)) << "beat " << beat << " after the replacement";
    EXPECT_TRUE(DrawsAVariant(live.render, beat)) << "beat " << beat;
  }
  EXPECT_NE(Frame(live, 290.5f), Frame(fresh, 290.5f)) << "the triangles show in scene 14";
}

// World B's G-buffer steers its triangles by uNeedsMoreParty. Each scene is
// four beats of list B.
TEST(SceneVariants, AScenesConstantTrackOrCarriedValueIsHeldAndAMovingTrackIsNot) {
  const Production& production = BuiltInProduction();
  const int32_t list = PassListNamed(production, "B");
  const auto scene = [&](float start, std::vector<Curve> party) {
    SceneSource source{start, start + 4, list, {}};
    if (!party.empty()) source.tracks.push_back({"uNeedsMoreParty", party});
    return source;
  };
  const Curve moving = Keys(0, 0).Linear(4, 1);
  std::string error;
  const PackedTimeline packed = PackTimeline(
      {
          scene(0, {Constant(0)}),                     // a constant track
          scene(4, {}),                                // none: what scene 0 left
          scene(8, {Keys(0, 1).Eased(2, 1).Stay(3)}),  // keys that stay at 1
          scene(12, {moving}),                         // keys that move
          scene(16, {}),                               // none: where scene 3 ended
      },
      production, error);
  ASSERT_EQ(error, "");
  static Timeline timeline;
  timeline = ViewOf(packed, production.stringPointers.data());
  static Engine engine;
  ASSERT_EQ(Load(engine, production, timeline), "");

  // Scene 3's last frame at 60 frames a second leaves its value to scene 4.
  const InheritedFrame last = LastFrameOfScene(16, production.beatsPerSecond);
  const KeyCurveRef curve = TrackCurve(SceneTrack(timeline, 3, 0), 0);
  const float carried = EvaluateCurve(timeline.keyPool, curve.offset, curve.count, last.beat - 12);
  ASSERT_GT(carried, 0.5f);
  const struct {
    const char* what;
    bool held;
    float value;
  } expected[] = {
      {"constant track", true, 0},
      {"no track after a constant one", true, 0},
      {"keyed track that stays flat", true, 1},
      {"keyed track that moves", false, 0},
      {"no track after a moving one", true, carried},
  };
  const int gbuffer = ProgramNamed(production, "GBufferMain:WorldB");
  for (int32_t m = 0; m < 5; ++m) {
    SCOPED_TRACE(expected[m].what);
    const std::vector<HeldUniform> held = HeldUniforms(engine.render, m, gbuffer);
    ASSERT_EQ(held.size(), expected[m].held ? 1u : 0u);
    if (!expected[m].held) continue;
    EXPECT_EQ(held[0].name, "uNeedsMoreParty");
    EXPECT_EQ(held[0].components, 1);
    EXPECT_EQ(std::memcmp(&held[0].values[0], &expected[m].value, sizeof(float)), 0)
        << held[0].values[0] << " for " << expected[m].value;
  }
}
