// Scene lookup, key curves and track evaluation over small packed fixtures,
// and the production tables' shape.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "data/production.h"
#include "data/render_graph.h"
#include "data/string_table.h"
#include "timeline/timeline.h"
#include "data/timeline_builder.h"

namespace {

// A pool holding one curve at `offset` 0: keys follow from index 1.
std::vector<float> Pool(std::initializer_list<float> keys) {
  // The leading 0 fills the float at the curve's offset, because keys are read from one float
  // after the offset, so pool[1] is the first key's time.
  std::vector<float> pool = {0};
  pool.insert(pool.end(), keys);
  return pool;
}

// The count passed is the number of floats after the offset, four per key, not a number of keys;
// for a two-key pool it is 8.
float Eval(const std::vector<float>& pool, float beat) {
  return EvaluateCurve(pool.data(), 0, int32_t(pool.size() - 1), beat);
}

}  // namespace

TEST(CurveEvaluation, EdgeCasesOfSegmentsAndKeys) {
  // FLT_MAX in a key's m0 marks a step segment, which holds that key's value up to and including
  // the next key's time.
  const float step = FLT_MAX;
  // Keys: (time, value, m0, m1).
  const auto single = Pool({2, 7, 99, 99});
  const auto linear = Pool({0, 1, 2, 2, 4, 3, 0, 0});
  // Keys at beats 0 and 2 are steps, then a Hermite segment runs from value 8 at beat 4 down to 0
  // at beat 6.
  const auto twoStepsThenHermite = Pool({0, 5, step, 0, 2, 6, step, 0, 4, 8, 0, 0, 6, 0, 0, 0});
  // This curve rises from 0 to 1 with zero tangents, so a = 3 and b = -2u, giving (3 - 2u)u²; at u
  // = 0.25 that is 2.5 × 0.0625 = 0.15625.
  const auto eased = Pool({0, 0, 0, 0, 1, 1, 0, 0});
  const auto stepLast = Pool({0, 1, 1, 1, 2, 2, step, 0, 4, 9});  // last key stored as time and value only
  struct Case {
    const char* what;
    const std::vector<float>& pool;
    float beat;
    float expected;
  } cases[] = {
      {"one key is a constant before", single, -5, 7},
      {"one key is a constant after", single, 100, 7},
      {"before the first key: its value", linear, -1, 1},
      {"at the first key", linear, 0, 1},
      {"linear segment interpolates", linear, 1, 1.5f},
      {"linear segment at three quarters", linear, 3, 2.5f},
      {"at a key's time: that key's value (u = 1)", linear, 4, 3},
      {"past the last Hermite key: its value", linear, 50, 3},
      {"step holds the first key's value", twoStepsThenHermite, 1.999f, 5},
      {"at the next key's time the step still holds (u = 1 ends the segment)", twoStepsThenHermite, 2, 5},
      {"just after it, the next value", twoStepsThenHermite, 2.001f, 6},
      {"second step holds", twoStepsThenHermite, 3, 6},
      {"Hermite after steps, at its end", twoStepsThenHermite, 6, 0},
      {"eased curve at the middle", eased, 0.5f, 0.5f},
      {"eased curve at a quarter: smoothstep", eased, 0.25f, 0.15625f},
      {"inside a last step segment", stepLast, 3, 2},
      {"at the last key's beat the step still holds", stepLast, 4, 2},
      {"past a last step segment: the last key's value", stepLast, 4.001f, 9},
      {"far past it too", stepLast, 10, 9},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Eval(c.pool, c.beat), c.expected) << c.what;
}

TEST(CurveEvaluation, HermiteUsesTheExactNestingInFloat) {
  const auto pool = Pool({0, 0.3f, 0.7f, -1.3f, 3, 2.1f, 0, 0});
  // u is the fraction of the way through the segment from beat 0 to beat 3, and d is the change in
  // value across it.
  const float u = (1.7f - 0.0f) / 3.0f, d = 2.1f - 0.3f, m0 = 0.7f, m1 = -1.3f;
  const float a = d + d + d - m0 - m0 - m1;
  const float b = (m1 + m0 - d - d) * u;
  // EXPECT_EQ rather than FLOAT_EQ, so any other grouping of these float operations could round to
  // a different bit pattern and fail.
  EXPECT_EQ(Eval(pool, 1.7f), 0.3f + (((a + b) * u + m0) * u));
}

TEST(CurveEvaluation, ACurveMayBeginInTheUnreadTailOfAnother) {
  // Curve A (offset 0, two keys) ends with an unread tangent pair (5, 7) that
  // curve B (offset 6, one key) reads as its time and value.
  const std::vector<float> pool = {-1, 0, 10, 10, 10, 4, 20, 5, 7};
  // At beat 2, curve A is halfway through a segment whose tangents equal d = 10, so it reads 10 +
  // 10 × 0.5 = 15.
  EXPECT_FLOAT_EQ(EvaluateCurve(pool.data(), 0, 8, 2), 15);
  EXPECT_FLOAT_EQ(EvaluateCurve(pool.data(), 0, 8, 9), 20);
  // Count 4 from offset 6 reaches past the pool's nine floats, so only this key's time 5 and value
  // 7 exist; a lone key gives its value at any beat.
  EXPECT_FLOAT_EQ(EvaluateCurve(pool.data(), 6, 4, 0), 7);
}

// Scene ends are exclusive: beat 16 already belongs to scene 1, and beat 408, where the last scene
// ends, finds no scene (-1).
TEST(SceneLookup, BoundariesAndTheEndOfTheTimeline) {
  struct Case {
    float beat;
    int32_t scene;
    float local;
  } cases[] = {
      {0, 0, 0},        {15.999f, 0, 15.999f}, {16, 1, 0},     {24, 2, 0},     {215.5f, 11, 15.5f},
      {216, 12, 0},     {272, 14, 0},          {407.5f, 19, 7.5f}, {408, -1, 0}, {1000, -1, 0},
  };
  for (const Case& c : cases) {
    const SceneAt at = FindScene(ProductionTimeline, c.beat);
    EXPECT_EQ(at.scene, c.scene) << "beat " << c.beat;
    // localBeat is the beat minus the scene's start, and it is checked only when a scene was
    // found.
    if (c.scene >= 0) {
      EXPECT_FLOAT_EQ(at.localBeat, c.local) << "beat " << c.beat;
    }
  }
}

TEST(ProductionTimeline, HasTwentyContiguousScenesOverFourHundredEightBeats) {
  const Timeline& t = ProductionTimeline;
  ASSERT_EQ(t.sceneCount, 20);
  EXPECT_EQ(SceneStart(t, 0), 0);
  EXPECT_EQ(SceneEnd(t, 19), 408);
  // Each scene must start exactly where the one before it ends, leaving no gap and no overlap.
  for (int32_t m = 1; m < t.sceneCount; ++m) EXPECT_EQ(SceneStart(t, m), SceneEnd(t, m - 1)) << "scene " << m;
  // The expected pass list word for each scene, compared one to one with the packed table.
  const int32_t lists[20] = {96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 0, 0, 48, 48, 48, 48, 48, 48};
  for (int32_t m = 0; m < 20; ++m) EXPECT_EQ(t.scenePassLists[m], lists[m]) << "scene " << m;
  // Pass constants sit at the start of the pool.
  for (int i = 0; i < PassConstantValueCount; ++i) EXPECT_EQ(t.keyPool[i], PassConstantValues[i]);
}

TEST(ProductionTimeline, TrackRecordsAreWellFormed) {
  const Timeline& t = ProductionTimeline;
  for (int32_t m = 0; m < t.sceneCount; ++m) {
    // The first of a scene's two sceneTracks words is an offset, and it must fall on the start of
    // a whole track record.
    EXPECT_EQ(t.sceneTracks[2 * m] % TrackWords, 0);
    EXPECT_LE(SceneTrackCount(t, m), MaxSceneTracks);
    for (int32_t i = 0; i < SceneTrackCount(t, m); ++i) {
      const int32_t* track = SceneTrack(t, m, i);
      const int32_t n = TrackComponentCount(track);
      EXPECT_TRUE(n >= 1 && n <= 4) << "scene " << m << " track " << i;
      for (int c = 0; c < 4; ++c) {
        const int32_t offset = TrackCurve(track, c).offset, count = TrackCurve(track, c).count;
        // Curve slots past the component count are stored as offset 0 and count 0, so every track
        // record has four slots.
        if (c >= n) {
          EXPECT_EQ(offset, 0);
          EXPECT_EQ(count, 0);
          continue;
        }
        // A used curve has four floats per key and at least one key.
        EXPECT_TRUE(count >= 4 && count % 4 == 0);
        EXPECT_LE(offset + count - 1, ProductionTimeline.keyPoolSize);  // the last key may end after time and value
      }
    }
  }
}

TEST(TrackEvaluation, WritesOnlyEachTracksComponentsAndMovesTheCamera) {
  std::string error;
  const PackedTimeline packed = PackTimeline(
      {{0, 8, PassListC,
        {Track("uFlicker", {Keys(0, 0).Linear(8, 4)}),
         Track("uOrigin", {Constant(1), Constant(2), Constant(3)}),
         Track("uAngles", {Constant(0), Keys(0, 0).Linear(8, 3.1415927f), Constant(0)})}}}, BuiltInGraph(),
      error);
  ASSERT_EQ(error, "");
  const Timeline timeline = ViewOf(packed, BuiltInGraph().stringPointers.data());
  TrackState state;
  // Fill every slot with -9, so a slot that was written can be told from one left untouched.
  for (auto& slot : state.TrackValues) std::fill(slot, slot + 4, -9.0f);
  std::fill(state.ViewMatrix, state.ViewMatrix + 16, 0.0f);
  // Scene 0 at beat 4 is halfway through the eight-beat linear keys, so uFlicker is 0 + 4 × 0.5 =
  // 2 and the yaw is pi/2.
  EvaluateTracks(timeline, 0, 4, state);
  EXPECT_FLOAT_EQ(state.TrackValues[0][0], 2);
  EXPECT_EQ(state.TrackValues[0][1], -9.0f) << "components past n keep what was there";
  EXPECT_EQ(state.TrackValues[1][3], -9.0f);
  const float origin[4] = {1, 2, 3, 1};
  // Elements 12 to 15 form the last column of a column-major matrix: the origin track's values
  // followed by w = 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(state.ViewMatrix[12 + i], origin[i]);
  // A yaw of pi/2 sends view-space forward (0, 0, 1) to world (1, 0, 0): row 0 of R ends in 1.
  EXPECT_NEAR(state.ViewMatrix[2], 1, 1e-6);
  EXPECT_NEAR(state.ViewMatrix[10], 0, 1e-6);
}

TEST(TimelinePacker, RejectsMalformedSources) {
  struct Case {
    const char* what;
    std::vector<SceneSource> scenes;
    const char* message;
  } cases[] = {
      {"gap between scenes", {{0, 8, PassListA, {}}, {9, 16, PassListA, {}}}, "does not start"},
      {"unknown uniform", {{0, 8, PassListA, {Track("uNoSuchThing", {Constant(1)})}}}, "no such uniform"},
      {"a fragment is not a uniform name", {{0, 8, PassListA, {Track("uImages", {Constant(1)})}}}, "no such uniform"},
      {"five components", {{0, 8, PassListA, {Track("uOrigin", {Constant(1), Constant(1), Constant(1), Constant(1), Constant(1)})}}}, "1 to 4"},
      {"times must increase", {{0, 8, PassListA, {Track("uGamma", {Keys(2, 0).Linear(2, 1)})}}}, "increase"},
      {"bad pass list", {{0, 8, 5, {}}}, "pass list"},
      {"a value past the keys' range", {{0, 8, PassListA, {Track("uGamma", {Keys(0, -2e18f)})}}}, "outside -1e18 to 1e18"},
      {"a tangent past it", {{0, 8, PassListA, {Track("uGamma", {Keys(0, 0).Hermite(2, 1, 3e38f, 0)})}}}, "outside"},
  };
  // Only the error text is checked, as a substring, and the returned packing is ignored.
  for (const Case& c : cases) {
    std::string error;
    PackTimeline(c.scenes, BuiltInGraph(), error);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(TimelinePacker, SharesIdenticalCurvesAndStoresStepMarkers) {
  std::string error;
  const PackedTimeline packed = PackTimeline(
      {{0, 8, PassListA, {Track("uGamma", {Keys(0, 1).Hold(2, 3)}), Track("uSaturation", {Keys(0, 1).Hold(2, 3)})}}}, BuiltInGraph(),
      error);
  ASSERT_EQ(error, "");
  // Words 2 and 12 hold the first curve's pool offset in each track's record, so equal values mean
  // both tracks share one copy of the keys.
  EXPECT_EQ(packed.trackWords[2], packed.trackWords[12]);
  const float* firstKey = packed.keyPool.data() + packed.trackWords[2] + 1;
  // Hold stores the step marker in the first key's m0, which is the key's third float.
  EXPECT_EQ(firstKey[2], FLT_MAX);
  uint32_t bits = 0;
  std::memcpy(&bits, &firstKey[2], 4);
  // The bit pattern shows the largest finite float, not an infinity.
  EXPECT_EQ(bits, 0x7F7FFFFFu);
}

// Floats no evaluation reads (the last key's tangents, a step key's m1) are
// packed as 0, so that curves that give the same values pack the same.
TEST(TimelinePacker, StoresUnreadFloatsAsZero) {
  const float step = FLT_MAX;
  std::string error;
  const PackedTimeline packed = PackTimeline(
      {{0, 8, PassListA,
        {Track("uGamma", {Curve{{{0, 1, step, 5}, {2, 3, 6, 7}}}}), Track("uSaturation", {Curve{{{0, 1, step, 0}, {2, 3, 0, 0}}}})}}}, BuiltInGraph(),
      error);
  ASSERT_EQ(error, "");
  // The first curve is given 5 for its step key's m1 and 6 and 7 for its last key's tangents; once
  // these are zeroed it matches the second curve, so both tracks point at one offset.
  EXPECT_EQ(packed.trackWords[2], packed.trackWords[12]) << "the two curves pack to one";
  const float* keys = packed.keyPool.data() + packed.trackWords[2] + 1;
  const float expected[] = {0, 1, step, 0, 2, 3, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(keys[i], expected[i]) << "float " << i;
}
