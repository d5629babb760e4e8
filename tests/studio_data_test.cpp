// What the development overlay shows, held to the timeline and the render
// graph: the names beside the numbers, a track's plot with its keys, the
// current scene's pass table with the executor's skip rule, the textures.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "data/production.h"
#include "data/render_graph.h"
#include "data/timeline_builder.h"
#include "graph/render_targets.h"
#include "studio/studio_data.h"

namespace {

bool SafeName(const std::string& name) {
  return !name.empty() && name.find_first_of(",\"\n") == std::string::npos;
}

}  // namespace

TEST(GraphNames, EveryPassTargetTextureAndProgramHasADistinctNameFitForATableAndACsv) {
  const struct {
    const char* what;
    int count;
    std::string (*name)(int);
  } tables[] = {
      {"pass", PassCount, [](int i) { return BuiltInProduction().passes[size_t(i)].name; }},
      {"target", TargetCount, [](int i) { return BuiltInProduction().targets[size_t(i)].name; }},
      {"texture", TextureCount, [](int i) { return TextureName(BuiltInProduction(), i); }},
      {"program", ProgramCount, [](int i) { return BuiltInProduction().programs[size_t(i)].name; }},
  };
  for (const auto& table : tables) {
    std::set<std::string> seen;
    for (int i = 0; i < table.count; ++i) {
      const std::string name = table.name(i);
      EXPECT_TRUE(SafeName(name)) << table.what << " " << i << ": \"" << name << "\"";
      EXPECT_TRUE(seen.insert(name).second) << table.what << " " << i << " shares its name \"" << name << "\"";
    }
  }
}

TEST(GraphNames, ProgramsAreNamedAfterTheirMainFragmentAndWorld) {
  const struct {
    int program;
    const char* label;
  } cases[] = {
      {0, "LensDirtMain"},  {4, "BlurProgram"},         {8, "DofVerticalMain"},       {13, "GradeMain"},
      {2, "GBufferMain:WorldA"}, {15, "ReflectionMain:WorldB"}, {20, "ReflectionCompositeMain:WorldC"},
      {21, "KaleidoMain:WorldC"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuiltInProduction().programs[size_t(c.program)].name, c.label) << "program " << c.program;
}

// A texture takes its target's name, the G-buffer's attachments their own,
// each at its place in the numbering.
TEST(GraphNames, TexturesAreNamedAfterTheirTargetOrAttachment) {
  const struct {
    int texture;
    const char* name;
  } cases[] = {
      {LensDirtTexture, "lens dirt"},
      {Bloom8Texture, "bloom 1/8"},
      {GBufferColourTexture, "G-buffer colour"},
      {GBufferHitTexture, "G-buffer hit point"},
      {ReflectionTintTexture, "G-buffer reflection tint"},
      {ReflectionsTexture, "reflections"},
      {Bloom8PartnerTexture, "bloom 1/8 partner"},
      {SpotListsTexture, "lens-dirt spots"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextureName(BuiltInProduction(), c.texture), c.name) << "texture " << c.texture;
}

namespace {

// One scene of 16 beats with a two-component track: component 0 holds 1
// until beat 4 (a step), jumps to 3 and runs straight to 5 at beat 8, then
// stays; component 1 is constant.
struct PlotFixture {
  PackedTimeline packed;
  Timeline timeline;
  PlotFixture() {
    std::string error;
    const Curve stepThenLine = Keys(0, 1).Hold(4, 3).Linear(8, 5);
    packed = PackTimeline({{0, 16, PassListB, {Track("uLightPos", {stepThenLine, Constant(2)})}}}, BuiltInGraph(), error);
    EXPECT_EQ(error, "");
    timeline = ViewOf(packed, BuiltInGraph().stringPointers.data());
  }
};

float ValueAt(const TrackPlot& plot, float beat) {
  for (size_t i = 0; i < plot.beats.size(); ++i) {
    if (plot.beats[i] == beat) return plot.values[i];
  }
  ADD_FAILURE() << "no sample at beat " << beat;
  return -1;
}

}  // namespace

TEST(TrackPlot, SamplesTheCurveAsTheEngineEvaluatesItWithTheStepRightAfterItsKey) {
  PlotFixture fixture;
  const TrackPlot plot = PlotTrack(fixture.timeline, 0, 0, 0, 17);
  ASSERT_EQ(plot.keys.size(), 3u);
  const struct {
    float beat, value;
    bool step;
  } keys[] = {{0, 1, true}, {4, 3, false}, {8, 5, false}};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(plot.keys[k].beat, keys[k].beat) << "key " << k;
    EXPECT_EQ(plot.keys[k].value, keys[k].value) << "key " << k;
    EXPECT_EQ(plot.keys[k].step, keys[k].step) << "key " << k;
  }
  ASSERT_EQ(plot.beats.size(), plot.values.size());
  EXPECT_EQ(plot.beats.front(), 0.0f);
  EXPECT_EQ(plot.beats.back(), 16.0f);
  for (size_t i = 1; i < plot.beats.size(); ++i) EXPECT_LT(plot.beats[i - 1], plot.beats[i]) << "sample " << i;

  // At a step's ending key the step still holds; the next float after it
  // has jumped. The straight segment passes 4 at beat 6; past the last key
  // its value stays.
  const struct {
    float beat, value;
  } samples[] = {{0, 1}, {2, 1}, {4, 1}, {std::nextafter(4.0f, 5.0f), 3}, {6, 4}, {8, 5}, {12, 5}, {16, 5}};
  for (const auto& s : samples) EXPECT_FLOAT_EQ(ValueAt(plot, s.beat), s.value) << "beat " << s.beat;
  EXPECT_EQ(plot.low, 1.0f);
  EXPECT_EQ(plot.high, 5.0f);

  // The second component, constant: its own key, a range around it.
  const TrackPlot flat = PlotTrack(fixture.timeline, 0, 0, 1, 17);
  ASSERT_EQ(flat.keys.size(), 1u);
  EXPECT_EQ(flat.keys[0].value, 2.0f);
  for (float value : flat.values) EXPECT_EQ(value, 2.0f);
  EXPECT_LT(flat.low, 2.0f);
  EXPECT_GT(flat.high, 2.0f);
}

TEST(TrackPlot, EveryProductionCurveSpansItsSceneWithItsKeysInside) {
  const Timeline& timeline = ProductionTimeline;
  const std::vector<SceneSource>& sources = ProductionScenes();
  ASSERT_EQ(int(sources.size()), timeline.sceneCount);
  for (int32_t scene = 0; scene < timeline.sceneCount; ++scene) {
    const float length = SceneEnd(timeline, scene) - SceneStart(timeline, scene);
    ASSERT_EQ(SceneTrackCount(timeline, scene), int32_t(sources[scene].tracks.size()));
    for (int32_t track = 0; track < SceneTrackCount(timeline, scene); ++track) {
      const TrackSource& source = sources[scene].tracks[track];
      for (int32_t c = 0; c < TrackComponentCount(SceneTrack(timeline, scene, track)); ++c) {
        SCOPED_TRACE("scene " + std::to_string(scene) + " " + source.name + "[" + std::to_string(c) + "]");
        const TrackPlot plot = PlotTrack(timeline, scene, track, c, 64);
        // The keys as written in the timeline's source.
        const std::vector<CurveKey>& written = source.components[c].keys;
        ASSERT_EQ(plot.keys.size(), written.size());
        for (size_t k = 0; k < written.size(); ++k) {
          EXPECT_EQ(plot.keys[k].beat, written[k].time);
          EXPECT_EQ(plot.keys[k].value, written[k].value);
        }
        EXPECT_EQ(plot.beats.front(), 0.0f);
        EXPECT_EQ(plot.beats.back(), length);
        // The axis holds the curve as the engine evaluates it anywhere in
        // the scene, between the plot's samples too (to a millionth of its
        // range: the peak's own beat rounds).
        const KeyCurveRef curve = TrackCurve(SceneTrack(timeline, scene, track), c);
        const float slack = 1e-6f * (plot.high - plot.low);
        for (int i = 0; i <= 4096; ++i) {
          const float beat = length * float(i) / 4096;
          const float value = EvaluateCurve(timeline.keyPool, curve.offset, curve.count, beat);
          EXPECT_GE(value, plot.low - slack) << "at beat " << beat;
          EXPECT_LE(value, plot.high + slack) << "at beat " << beat;
        }
      }
    }
  }
}

TEST(ScenePassTable, ListsTheScenesPassesInOrderWithNamesAndTheSkipRule) {
  const Timeline& timeline = ProductionTimeline;
  const std::vector<SceneSource>& sources = ProductionScenes();
  for (int32_t scene = 0; scene < timeline.sceneCount; ++scene) {
    const std::string world = SceneListName(BuiltInProduction(), timeline, scene);
    const int32_t list = sources[scene].passList;
    EXPECT_EQ(world, list == PassListA ? "A" : list == PassListB ? "B" : "C") << "scene " << scene;

    const std::vector<PassRow> table = ScenePassTable(BuiltInProduction(), timeline, scene, 64, 36);
    const ListEntries entries = EntriesOf(BuiltInProduction(),list);
    ASSERT_EQ(int(table.size()), entries.end - entries.first) << "scene " << scene;
    for (size_t n = 0; n < table.size(); ++n) {
      const PassRow& row = table[n];
      ASSERT_EQ(row.pass, PassOfEntry(BuiltInProduction(),entries.first + int32_t(n))) << "scene " << scene << " row " << n;
      EXPECT_EQ(row.program, Passes[row.pass].program);
      EXPECT_EQ(row.programName, BuiltInProduction().programs[size_t(row.program)].name);
      EXPECT_EQ(row.target, Passes[row.pass].target);
      EXPECT_EQ(row.post, row.pass >= EdgeAntialiasingPass && row.pass <= GradingPass) << "pass " << row.pass;
    }
    // The G-buffer pass of the scene's world names its world's program.
    EXPECT_EQ(table[3].programName, std::string("GBufferMain:World") + world) << "scene " << scene;
  }

  // Drawn or not, at two sizes: the render-once passes never; the 1/64
  // bloom level (passes 38 to 42) only once its targets hold a pixel.
  const struct {
    int width, height;
    std::set<int> skipped;
  } sizes[] = {{64, 36, {54, 0, 1, 38, 39, 40, 41, 42}}, {128, 72, {54, 0, 1}}};
  for (const auto& size : sizes) {
    std::set<int> skipped;
    for (const PassRow& row : ScenePassTable(BuiltInProduction(), timeline, 0, size.width, size.height)) {
      if (!row.drawn) skipped.insert(row.pass);
    }
    EXPECT_EQ(skipped, size.skipped) << size.width << "x" << size.height;
  }

  // The bloom composite reads eight textures, in unit order.
  for (const PassRow& row : ScenePassTable(BuiltInProduction(), timeline, 0, 64, 36)) {
    if (row.pass != BloomCompositePass) continue;
    EXPECT_EQ(row.inputs, std::vector<int>({GBufferColourTexture, Bloom2Texture, Bloom4Texture, Bloom8Texture,
                                            Bloom16Texture, Bloom32Texture, Bloom64Texture, LensDirtTexture}));
  }
}

TEST(ScenePassTable, ShowsWhatThePassPlanLeavesOutAndReadsAsZero) {
  // A World B scene with its reflection chain planned out, as loading
  // plans it where the world reflects nothing.
  int32_t scene = 0;
  while (ProductionTimeline.scenePassLists[scene] != PassListB) ++scene;
  const ReflectionChain chain = FindReflectionChain(BuiltInProduction(), PassListB);
  PlannedEntry plan[PassListStorageSize];
  for (int32_t e = chain.tracer; e <= chain.last; ++e) plan[e].leftOut = true;
  plan[chain.composite].zeroInputUnit = chain.compositeUnit;

  std::set<int> leftOut, notDrawn;
  for (const PassRow& row : ScenePassTable(BuiltInProduction(), ProductionTimeline, scene, 128, 72, plan)) {
    if (row.leftOut) leftOut.insert(row.pass);
    if (!row.drawn) notDrawn.insert(row.pass);
    EXPECT_EQ(row.zeroInput, row.pass == 48 ? 1 : -1) << "pass " << row.pass;
  }
  EXPECT_EQ(leftOut, std::set<int>({47, 4, 5, 6, 7}));
  EXPECT_EQ(notDrawn, std::set<int>({54, 0, 1, 47, 4, 5, 6, 7}));
  for (const PassRow& row : ScenePassTable(BuiltInProduction(), ProductionTimeline, scene, 128, 72)) EXPECT_FALSE(row.leftOut);
}

TEST(ScenePassTable, ThePostShareCountsOnlyDrawnPostPasses) {
  const std::vector<PassRow> table = ScenePassTable(BuiltInProduction(), ProductionTimeline, 0, 64, 36);
  double passMs[PassCount] = {};
  passMs[table[3].pass] = 3;  // the world's G-buffer
  passMs[GradingPass] = 1;
  passMs[39] = 9;  // a 1/64 blur, not drawn at this size
  EXPECT_DOUBLE_EQ(PostShare(table, passMs), 25.0);
  EXPECT_EQ(PostShare(table, std::vector<double>(PassCount, 0.0).data()), 0.0);
}

TEST(TextureList, EveryTextureOnceWithItsTargetsSize) {
  const struct {
    int width, height;
  } sizes[] = {{64, 36}, {1280, 720}};
  for (const auto& size : sizes) {
    const std::vector<TextureRow> list = TextureList(BuiltInProduction(), size.width, size.height);
    ASSERT_EQ(int(list.size()), TextureCount);
    for (int i = 0; i < TextureCount; ++i) {
      const TextureRow& row = list[i];
      EXPECT_EQ(row.texture, i);
      EXPECT_EQ(TextureIndex(BuiltInProduction(),row.target, row.attachment), i);
      const TargetExtent extent = TargetSize(BuiltInProduction(), row.target, size.width, size.height);
      const bool empty = extent.width == 0 || extent.height == 0;
      EXPECT_EQ(row.width, empty ? 0 : extent.width) << "texture " << i;
      EXPECT_EQ(row.height, empty ? 0 : extent.height) << "texture " << i;
    }
  }
  // The G-buffer's three attachments, and a 1/64 level that holds no pixel
  // at 64x36 (64 / 64 by 36 / 64).
  const std::vector<TextureRow> small = TextureList(BuiltInProduction(), 64, 36);
  EXPECT_EQ(small[ReflectionTintTexture].target, 4);
  EXPECT_EQ(small[ReflectionTintTexture].attachment, 2);
  EXPECT_EQ(small[Bloom64Texture].width, 0);
  EXPECT_EQ(small[Bloom64Texture].height, 0);
}
