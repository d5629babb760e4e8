// The production timeline as packed into the compiled-in tables: the track
// list of every scene, the values the production fixes at chosen beats (read
// back through the real evaluator), the values scenes without a track keep in
// each program, the round trip from the readable source, and the tunnel
// camera staying inside the tunnel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/render_graph.h"
#include "data/string_table.h"
#include "timeline/timeline.h"
#include "data/timeline_builder.h"

namespace {

const Timeline& T = ProductionTimeline;

// The index of the scene's track named `name`, or -1.
int32_t TrackIndex(int32_t scene, const char* name) {
  for (int32_t i = 0; i < SceneTrackCount(T, scene); ++i) {
    if (std::strcmp(StringTable[TrackUniform(SceneTrack(T, scene, i))], name) == 0) return i;
  }
  return -1;
}

// Component c of the track `name` of `scene` at a local beat, through the
// packed tables and the evaluator.
float LocalValue(int32_t scene, float local, const char* name, int c) {
  TrackState state = {};
  EvaluateTracks(T, scene, local, state);
  const int32_t i = TrackIndex(scene, name);
  return i < 0 ? NAN : state.TrackValues[i][c];
}

// The value `program` holds for a uniform while scene m plays at `local`:
// the scene's own track when it has one and runs the program, else what the
// last frame of the latest earlier scene that sent it there left (a frame at
// `lastFrame` beats before that scene's end), else the initial value.
float HeldValue(const char* name, int c, int32_t program, int32_t m, float local, float initial,
                float lastFrame = 1.0f / 64) {
  for (int32_t k = m; k >= 0; --k) {
    if (TrackIndex(k, name) < 0 || !ListDrawsWith(BuiltInProduction(),T.scenePassLists[k], program)) continue;
    return LocalValue(k, k == m ? local : SceneEnd(T, k) - SceneStart(T, k) - lastFrame, name, c);
  }
  return initial;
}

std::string Names(int32_t scene) {
  std::string out;
  for (int32_t i = 0; i < SceneTrackCount(T, scene); ++i) {
    const int32_t* track = SceneTrack(T, scene, i);
    out += (i ? ", " : "") + std::string(StringTable[TrackUniform(track)]) + " " +
           std::to_string(TrackComponentCount(track));
  }
  return out;
}

// A Hermite segment evaluated in floats lands on its end key's value only up
// to rounding; a tolerance of zero in the tables below means this much.
float Rounding(float expected) { return 1e-6f * std::max(1.0f, std::fabs(expected)); }

// Programs that hold the uniforms below.
constexpr int32_t WorldAGBuffer = 2, LensProgram = 12, WorldBGBuffer = 14, KaleidoB = 17, WorldCGBuffer = 18,
                  KaleidoC = 21;

}  // namespace

TEST(ProductionTracks, EverySceneHasItsTrackListInOrder) {
  const std::string door = "uDoorAnimation 1, uJitterCells 1, uFlicker 1, uDoorColor 3, uDoorRingAnim 3, ";
  const std::string grade = "uOrigin 3, uAngles 3, uSaturation 1, uGamma 1, uLuminance 1";
  const std::string tunnel = "uJitterCells 1, uKaleido 1, uFlicker 1, " + grade;
  const std::string city = "uDoorAnimation 1, " + grade + ", uChromaticAberrationRadius 1";
  const std::string light = "uFlash 1, uLightColor 3, uLightPos 3, ";
  const std::string party = light + "uKaleido 1, uNeedsMoreParty 1, " + grade + ", uChromaticAberrationRadius 1";
  const std::string expected[20] = {
      "uJitterCells 1, uKaleido 1, uFlicker 1, uFogMode 1, " + grade + ", uChromaticAberrationRadius 1",
      "uJitterCells 1, uFlicker 1, " + grade,
      door + grade,
      door + grade,
      tunnel,
      tunnel,
      tunnel,
      "uDoorAnimation 1, uJitterCells 1, uKaleido 1, uFlicker 1, uDoorColor 3, uDoorRingAnim 3, " + grade,
      tunnel,
      tunnel,
      tunnel,
      "uJitterCells 1, uFlicker 1, uFogMode 1, " + grade + ", uChromaticAberrationRadius 1",
      city,
      city,
      light + "uJitterCells 1, uKaleido 1, uNeedsMoreParty 1, " + grade + ", uChromaticAberrationRadius 1",
      light + grade + ", uChromaticAberrationRadius 1",
      light + grade + ", uChromaticAberrationRadius 1",
      party,
      party,
      party,
  };
  const float bounds[21] = {0, 16, 24, 40, 56, 72, 88, 120, 136, 152, 168, 200, 216, 248, 272, 302, 330, 344, 372, 400, 408};
  const int32_t lists[20] = {PassListC, PassListC, PassListC, PassListC, PassListC, PassListC, PassListC,
                             PassListC, PassListC, PassListC, PassListC, PassListC, PassListA, PassListA,
                             PassListB, PassListB, PassListB, PassListB, PassListB, PassListB};
  ASSERT_EQ(T.sceneCount, 20);
  int32_t total = 0;
  for (int32_t m = 0; m < 20; ++m) {
    EXPECT_EQ(Names(m), expected[m]) << "scene " << m;
    EXPECT_EQ(SceneStart(T, m), bounds[m]) << "scene " << m;
    EXPECT_EQ(SceneEnd(T, m), bounds[m + 1]) << "scene " << m;
    EXPECT_EQ(T.scenePassLists[m], lists[m]) << "scene " << m;
    total += SceneTrackCount(T, m);
  }
  EXPECT_EQ(total, 182);
}

TEST(ProductionSource, RoundTripsThroughThePacker) {
  std::string error;
  const PackedTimeline packed = PackTimeline(ProductionScenes(), BuiltInGraph(), error);
  ASSERT_EQ(error, "");
  // The build step's output is what packing the source gives now.
  ASSERT_EQ(int32_t(packed.keyPool.size()), ProductionTimeline.keyPoolSize);
  ASSERT_EQ(int32_t(packed.trackWords.size()), ProductionTimeline.trackWordCount);
  EXPECT_TRUE(std::equal(packed.keyPool.begin(), packed.keyPool.end(), T.keyPool));
  EXPECT_TRUE(std::equal(packed.trackWords.begin(), packed.trackWords.end(), T.trackWords));
  EXPECT_TRUE(std::equal(packed.sceneBeats.begin(), packed.sceneBeats.end(), T.sceneBeats));
  EXPECT_TRUE(std::equal(packed.sceneTracks.begin(), packed.sceneTracks.end(), T.sceneTracks));

  // Every key of every source curve reads back from where its record points.
  const auto& scenes = ProductionScenes();
  for (size_t m = 0; m < scenes.size(); ++m) {
    for (size_t i = 0; i < scenes[m].tracks.size(); ++i) {
      const TrackSource& track = scenes[m].tracks[i];
      const int32_t* record = SceneTrack(T, int32_t(m), int32_t(i));
      ASSERT_STREQ(StringTable[TrackUniform(record)], track.name.c_str());
      ASSERT_EQ(TrackComponentCount(record), int32_t(track.components.size()));
      for (size_t c = 0; c < track.components.size(); ++c) {
        const std::vector<CurveKey>& keys = track.components[c].keys;
        const KeyCurveRef curve = TrackCurve(record, int32_t(c));
        ASSERT_EQ(curve.count, int32_t(4 * keys.size())) << "scene " << m << " " << track.name;
        const float* stored = T.keyPool + curve.offset + 1;
        for (size_t k = 0; k < keys.size(); ++k) {
          const bool last = k + 1 == keys.size();
          const CurveKey& key = keys[k];
          EXPECT_EQ(stored[4 * k], key.time) << "scene " << m << " " << track.name << " key " << k;
          EXPECT_EQ(stored[4 * k + 1], key.value) << "scene " << m << " " << track.name << " key " << k;
          if (last) continue;
          EXPECT_EQ(stored[4 * k + 2], key.m0) << "scene " << m << " " << track.name << " key " << k;
          EXPECT_EQ(stored[4 * k + 3], key.m1) << "scene " << m << " " << track.name << " key " << k;
        }
      }
    }
  }
}

TEST(ProductionValues, DoorKeysAreStoredExactly) {
  // (time, value, m0, m1) per key; a curve's last key is (time, value).
  struct Case {
    int32_t scene;
    const char* name;
    int component;
    std::vector<float> keys;
  } cases[] = {
      {2, "uDoorAnimation", 0, {10, 18.816f, 0, -18.816f, 12, 0, 1.731239f, 0, 12.25f, 1.731239f, 0, -1.731239f,
                                12.625f, 0, 1.082024f, 0, 12.75f, 1.082024f, 0, -1.082024f, 13, 0}},
      {2, "uDoorColor", 0, {11, 0.1f, 0, 4.986485f, 12.5f, 5.086486f}},
      {2, "uDoorColor", 1, {11, 2, 0, -1.854823f, 12.5f, 0.1451766f}},
      {2, "uDoorColor", 2, {11, 1, 0, -0.8225397f, 12.5f, 0.1774603f}},
      {2, "uDoorRingAnim", 0, {12, 5, -4.5f, -4.5f, 13, 0.5f}},
      {2, "uDoorRingAnim", 1, {0, 0}},
      {2, "uDoorRingAnim", 2, {12, 0.5f, -0.48f, -0.48f, 13, 0.02f}},
      {3, "uDoorAnimation", 0, {8, 0, 4, 0, 9.5f, 4, 0, 0, 10.25f, 3.195334f, 0, 3.554811f, 11.125f, 4.523095f,
                                11.68009f, 0, 14, 18.43024f}},
      {7, "uDoorAnimation", 0, {1, 18.816f, 0, -18.816f, 3, 0, 0.2f, 0, 3.25f, 0.2f, 0, -0.2f, 3.75f, 0,
                                0.08263667f, 0, 4, 0.08263667f, 0, -0.08263667f, 4.25f, 0, 0, 2.857143f, 8, 0,
                                1.142857f, 0, 9.5f, 4, 0, 0, 10.25f, 3.195334f, 0, 3.554811f, 11.125f, 4.523095f,
                                11.68009f, 0, 14, 18.43024f}},
      {12, "uDoorAnimation", 0, {0, 20}},
      {13, "uDoorAnimation", 0, {0, 20}},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Scenes 3 and 7 share the colour and ring curves.
  for (int32_t scene : {3, 7}) {
    all.push_back({scene, "uDoorColor", 0, {4, 5.086486f, 0, 0, 6, 0.1288383f}});
    all.push_back({scene, "uDoorColor", 1, {4, 0.1451766f, 0, 0, 6, 1.951525f}});
    all.push_back({scene, "uDoorColor", 2, {4, 0.1774603f, 0, 0, 6, 0.5464441f}});
    all.push_back({scene, "uDoorRingAnim", 0, {0, 0.5f, 1.5f, 0, 4, 2, 0, 1.5f, 6, 2.234375f, 1.5f, 2.765625f, 8, 5}});
    all.push_back({scene, "uDoorRingAnim", 1, {0, 0}});
    all.push_back({scene, "uDoorRingAnim", 2, {0, 0.02f, 0.16f, 0, 4, 0.18f, 0, 0, 6, 0.1837537f, 0, 0.3162463f, 8, 0.5f}});
  }
  for (const Case& c : all) {
    const int32_t i = TrackIndex(c.scene, c.name);
    ASSERT_GE(i, 0) << "scene " << c.scene << " " << c.name;
    const KeyCurveRef curve = TrackCurve(SceneTrack(T, c.scene, i), c.component);
    const int32_t offset = curve.offset, count = curve.count;
    const std::string what = "scene " + std::to_string(c.scene) + " " + c.name + "[" + std::to_string(c.component) + "]";
    ASSERT_EQ(size_t(count), c.keys.size() + 2) << what;
    for (size_t f = 0; f < c.keys.size(); ++f) EXPECT_EQ(T.keyPool[offset + 1 + f], c.keys[f]) << what << " float " << f;
  }
}

TEST(ProductionValues, StatedValuesAtChosenBeats) {
  const float LightPos14[3] = {35.44469f, 62.80721f, 83.40974f};
  struct Case {
    float beat;  // global
    const char* name;
    int component;
    float expected;
    float tolerance;
  } cases[] = {
      // Scene 0: fade in from black, grey, gamma 3.
      {0, "uLuminance", 0, 0, 0}, {4, "uLuminance", 0, 0.5f, 1e-6f}, {8, "uLuminance", 0, 1, 0},
      {15.99f, "uLuminance", 0, 1, 0}, {0, "uSaturation", 0, 0, 0}, {15.99f, "uGamma", 0, 3, 0},
      {0, "uChromaticAberrationRadius", 0, 0.3f, 0}, {0, "uFlicker", 0, 1, 0}, {0, "uFogMode", 0, 0, 0},
      {0, "uKaleido", 0, 0, 0}, {8, "uJitterCells", 0, 0, 0},
      // Scene 1.
      {16, "uSaturation", 0, 0, 0}, {16, "uGamma", 0, 1, 0}, {23.99f, "uLuminance", 0, 1, 0},
      {16, "uFlicker", 0, 0.9f, 0}, {20, "uJitterCells", 0, 0, 0},
      // Scene 2: saturation comes up from local 3 to 12; the slam and its colour.
      {24, "uSaturation", 0, 0, 0}, {27, "uSaturation", 0, 0, 0}, {31.5f, "uSaturation", 0, 0.5f, 1e-6f},
      {36, "uSaturation", 0, 1, 0}, {39.99f, "uSaturation", 0, 1, 0}, {24, "uFlicker", 0, 0.9f, 0},
      {24, "uDoorAnimation", 0, 18.816f, 0}, {34, "uDoorAnimation", 0, 18.816f, 0},
      {36, "uDoorAnimation", 0, 0, 1e-5f}, {36.25f, "uDoorAnimation", 0, 1.731239f, 1e-5f},
      {36.625f, "uDoorAnimation", 0, 0, 1e-5f}, {36.75f, "uDoorAnimation", 0, 1.082024f, 1e-5f},
      {37, "uDoorAnimation", 0, 0, 1e-5f}, {39.99f, "uDoorAnimation", 0, 0, 0},
      {35, "uDoorColor", 1, 2, 0}, {36.5f, "uDoorColor", 0, 5.086486f, 1e-5f},
      {36.5f, "uDoorColor", 1, 0.1451766f, 1e-5f}, {36.5f, "uDoorColor", 2, 0.1774603f, 1e-5f},
      {36, "uDoorRingAnim", 0, 5, 0}, {37, "uDoorRingAnim", 0, 0.5f, 1e-5f}, {37, "uDoorRingAnim", 2, 0.02f, 1e-5f},
      {35, "uJitterCells", 0, 0, 0}, {35.5f, "uJitterCells", 0, 0.335f, 1e-6f}, {37.875f, "uJitterCells", 0, 0, 1e-6f},
      // Scene 3: back to green, the hesitant opening, the shudder.
      {40, "uDoorAnimation", 0, 0, 0}, {48, "uDoorAnimation", 0, 0, 0}, {49.5f, "uDoorAnimation", 0, 4, 1e-5f},
      {50.25f, "uDoorAnimation", 0, 3.195334f, 1e-5f}, {51.125f, "uDoorAnimation", 0, 4.523095f, 1e-5f},
      {54, "uDoorAnimation", 0, 18.43024f, 1e-4f}, {55.99f, "uDoorAnimation", 0, 18.43024f, 0},
      {44, "uDoorColor", 0, 5.086486f, 0}, {46, "uDoorColor", 0, 0.1288383f, 1e-5f},
      {46, "uDoorColor", 1, 1.951525f, 1e-5f}, {46, "uDoorColor", 2, 0.5464441f, 1e-5f},
      {40, "uDoorRingAnim", 0, 0.5f, 0}, {44, "uDoorRingAnim", 0, 2, 1e-5f}, {48, "uDoorRingAnim", 0, 5, 1e-5f},
      {48, "uDoorRingAnim", 2, 0.5f, 1e-5f}, {40.25f, "uJitterCells", 0, 0, 0}, {40.5f, "uJitterCells", 0, 0, 0},
      {41, "uJitterCells", 0, 0.1f, 1e-6f}, {43, "uJitterCells", 0, 0.2f, 1e-6f}, {48, "uJitterCells", 0, 0, 1e-6f},
      {40, "uSaturation", 0, 1, 0},
      // Scenes 4 to 10: flicker, fold and jitter.
      {56, "uFlicker", 0, 1, 0}, {56, "uKaleido", 0, 0, 0}, {60, "uJitterCells", 0, 0, 0},
      {72, "uFlicker", 0, 0.9f, 0}, {72, "uKaleido", 0, 8, 0}, {100, "uKaleido", 0, 8, 0},
      {100, "uFlicker", 0, 0.9f, 0}, {140, "uFlicker", 0, 1, 0}, {140, "uKaleido", 0, 0, 0},
      {160, "uKaleido", 0, 8, 0}, {160, "uFlicker", 0, 0.9f, 0}, {180, "uKaleido", 0, 8, 0},
      {192.5f, "uKaleido", 0, 8, 0}, {199.15f, "uKaleido", 0, 1, 0.03f},
      {190, "uSaturation", 0, 1, 0}, {190, "uGamma", 0, 1, 0}, {190, "uLuminance", 0, 1, 0},
      // Scene 7: the second slam, the dip below 0, the opening; the fold eases out.
      {121, "uDoorAnimation", 0, 18.816f, 0}, {123, "uDoorAnimation", 0, 0, 1e-5f},
      {123.25f, "uDoorAnimation", 0, 0.2f, 1e-6f}, {124, "uDoorAnimation", 0, 0.08263667f, 1e-6f},
      {126.75f, "uDoorAnimation", 0, -0.4232804f, 1e-5f}, {128, "uDoorAnimation", 0, 0, 1e-5f},
      {129.5f, "uDoorAnimation", 0, 4, 1e-5f}, {134, "uDoorAnimation", 0, 18.43024f, 1e-4f},
      {120, "uKaleido", 0, 8, 0}, {122, "uKaleido", 0, 4, 1e-5f}, {124, "uKaleido", 0, 0, 1e-5f},
      {130, "uKaleido", 0, 0, 0}, {123, "uJitterCells", 0, 0.2f, 1e-6f}, {126, "uDoorColor", 1, 1.951525f, 1e-5f},
      {128, "uDoorRingAnim", 0, 5, 1e-5f}, {120, "uFlicker", 0, 0.9f, 0},
      // Scene 11: white fog rising along 3s^2 - 2s^3, wash-out, fringes grow.
      {200, "uFogMode", 0, 0, 0}, {200.28f, "uFogMode", 0, 0.000908f, 5e-6f}, {200.3f, "uFogMode", 0, 0.001041f, 5e-6f}, {204, "uFogMode", 0, 0.15625f, 1e-6f},
      {208, "uFogMode", 0, 0.5f, 1e-6f}, {215.999f, "uFogMode", 0, 1, 1e-5f}, {200, "uGamma", 0, 1, 0},
      {215.999f, "uGamma", 0, 0.25f, 1e-4f}, {200.5f, "uGamma", 0, 1, 1e-3f}, {200, "uChromaticAberrationRadius", 0, 0.3f, 0},
      {215.999f, "uChromaticAberrationRadius", 0, 3, 1e-3f}, {200, "uFlicker", 0, 0.9f, 0}, {210, "uJitterCells", 0, 0, 0},
      // Scenes 12 and 13: doors out of reach, dim and washed out to bright and hard.
      {216, "uDoorAnimation", 0, 20, 0}, {260, "uDoorAnimation", 0, 20, 0},
      {216, "uGamma", 0, 0.25f, 0}, {228, "uGamma", 0, 2, 1e-6f}, {240, "uGamma", 0, 2, 0},
      {216, "uLuminance", 0, 0.5f, 0}, {228, "uLuminance", 0, 1.5f, 1e-6f}, {247.99f, "uLuminance", 0, 1.5f, 0},
      {248, "uGamma", 0, 0.25f, 0}, {260, "uGamma", 0, 2, 1e-6f}, {248, "uLuminance", 0, 0.5f, 0},
      {260, "uLuminance", 0, 1.5f, 1e-6f}, {230, "uSaturation", 0, 1, 0},
      {216, "uChromaticAberrationRadius", 0, 3, 0}, {237.5f, "uChromaticAberrationRadius", 0, 3, 0},
      {247.999f, "uChromaticAberrationRadius", 0, 0.3f, 1e-4f},
      {248, "uChromaticAberrationRadius", 0, 3, 0}, {252.001f, "uChromaticAberrationRadius", 0, 3, 0.02f},
      {256.001f, "uChromaticAberrationRadius", 0, 0.61f, 0.01f}, {260.001f, "uChromaticAberrationRadius", 0, 3, 0.02f},
      {264.001f, "uChromaticAberrationRadius", 0, 0.81f, 0.01f}, {270.001f, "uChromaticAberrationRadius", 0, 3, 0.02f},
      {249, "uChromaticAberrationRadius", 0, 0.3f, 0}, {253, "uChromaticAberrationRadius", 0, 0.3f, 0},
      {257, "uChromaticAberrationRadius", 0, 0.3f, 0}, {265, "uChromaticAberrationRadius", 0, 0.3f, 0},
      {271, "uChromaticAberrationRadius", 0, 0.3f, 0},
      // Scene 14: the light rises; kicks, then the climb; gamma falls from 16.
      {272, "uFlash", 0, 1, 0}, {272, "uLightColor", 0, 45, 0}, {272, "uLightColor", 2, 45, 0},
      {272, "uLightPos", 0, 0, 0}, {288, "uLightPos", 0, LightPos14[0] / 2, 1e-4f},
      {288, "uLightPos", 1, LightPos14[1] / 2, 1e-4f}, {288, "uLightPos", 2, LightPos14[2] / 2, 1e-4f},
      {302 - 0.001f, "uLightPos", 2, LightPos14[2] * 29.999f / 32, 1e-2f},
      {272, "uNeedsMoreParty", 0, 0, 0}, {272, "uKaleido", 0, 0, 0}, {272, "uJitterCells", 0, 0, 0},
      {288, "uGamma", 0, 1, 0}, {301.999f, "uGamma", 0, 0.27f, 0.01f}, {280, "uLuminance", 0, 1, 0},
      {272, "uChromaticAberrationRadius", 0, 1, 0}, {276.001f, "uChromaticAberrationRadius", 0, 1, 0.01f},
      {296.001f, "uChromaticAberrationRadius", 0, 1, 0.01f}, {273, "uChromaticAberrationRadius", 0, 0.3f, 0},
      {297, "uChromaticAberrationRadius", 0, 0.3f, 0}, {301.999f, "uChromaticAberrationRadius", 0, 2.7f, 0.05f},
      // Scene 15: the light brightens from 45 towards 615.39 with a slow start.
      {302, "uLightColor", 1, 45, 0}, {317, "uLightColor", 1, 45 + 0.375f * 570.3934f, 1e-3f},
      {302, "uLightPos", 0, 0, 0}, {302, "uLightPos", 1, 0, 0}, {318, "uLightPos", 2, 50, 1e-4f},
      {320, "uChromaticAberrationRadius", 0, 0.3f, 0}, {320, "uGamma", 0, 1, 0},
      // Scenes 16 to 18: one light curve with dips, the final drop below 0.
      {330, "uLightColor", 0, 45, 0}, {330.3710938f, "uLightColor", 0, 4.046228f, 1e-5f},
      {333.226562f, "uLightColor", 0, 4.046228f, 1e-5f}, {336, "uLightColor", 0, 45, 0},
      {341.14062f, "uLightColor", 0, 4.046228f, 1e-5f}, {338, "uLightPos", 2, 50, 1e-4f},
      {358.65625f, "uLightColor", 0, 4.046228f, 1e-5f}, {362.2f, "uLightColor", 1, 4.046228f, 1e-5f},
      {371, "uLightColor", 2, 4.046228f, 0}, {344, "uLightPos", 2, 0, 0},
      {371.4375f, "uLightPos", 2, 1052.537f, 1e-3f}, {358, "uLightPos", 0, 0, 0},
      {344, "uNeedsMoreParty", 0, 1, 0}, {344, "uKaleido", 0, 0, 0}, {360, "uGamma", 0, 1, 0},
      {386.65625f, "uLightColor", 0, 4.046228f, 1e-5f}, {380, "uChromaticAberrationRadius", 0, 0.3f, 0},
      // Scene 18: the fold opens to 32, gamma pumps.
      {372, "uKaleido", 0, 0, 0}, {373.78f, "uKaleido", 0, 4, 1e-3f}, {376.46f, "uKaleido", 0, 8, 1e-3f},
      {382, "uKaleido", 0, 15.2f, 1e-4f}, {399.54f, "uKaleido", 0, 32, 1e-3f}, {399.99f, "uKaleido", 0, 32, 0},
      {372, "uGamma", 0, 1, 0}, {372.53f, "uGamma", 0, 4.91936f, 1e-5f}, {373.68f, "uGamma", 0, 4.91936f, 1e-5f},
      {374.48f, "uGamma", 0, 1, 1e-5f}, {376, "uGamma", 0, 4.91936f, 1e-5f}, {380.95f, "uGamma", 0, 4.91936f, 1e-5f},
      {381.98f, "uGamma", 0, 1, 1e-5f}, {384.2f, "uGamma", 0, 4.91936f, 1e-5f}, {385.98f, "uGamma", 0, 4.91936f, 1e-5f},
      {386.94f, "uGamma", 0, 1, 1e-5f}, {390.94f, "uGamma", 0, 4.91936f, 1e-4f}, {391.94f, "uGamma", 0, 1, 1e-4f},
      {395.94f, "uGamma", 0, 4.91936f, 1e-4f}, {396.94f, "uGamma", 0, 1, 1e-4f}, {372, "uNeedsMoreParty", 0, 1, 0},
      // Scene 19: the last hits, the fold at 32, the final wash-out.
      {400, "uKaleido", 0, 32, 0}, {400, "uNeedsMoreParty", 0, 1, 0}, {400, "uGamma", 0, 4.91936f, 0},
      {407.999f, "uGamma", 0, 0.19f, 1e-3f}, {404, "uLightPos", 2, 170.2281f * 4 / 8.875f, 1e-3f},
      {404, "uLightPos", 0, 0, 0}, {400, "uLightColor", 0, 45, 0}, {402.96875f, "uLightColor", 0, 4.046228f, 1e-5f},
      {406.453125f, "uLightColor", 0, 4.046228f, 1e-5f}, {400, "uChromaticAberrationRadius", 0, 0.3f, 0},
      {405.84f, "uChromaticAberrationRadius", 0, 3, 1e-4f}, {407.999f, "uChromaticAberrationRadius", 0, 5, 1e-3f},
  };
  for (const Case& c : cases) {
    const SceneAt at = FindScene(T, c.beat);
    ASSERT_GE(at.scene, 0) << "beat " << c.beat;
    const float value = LocalValue(at.scene, at.localBeat, c.name, c.component);
    EXPECT_NEAR(value, c.expected, std::max(c.tolerance, Rounding(c.expected))) << c.name << "[" << c.component << "] at beat " << c.beat
                                                 << " (scene " << at.scene << ")";
  }
}

TEST(ProductionValues, BoundedCurvesStayInTheirRanges) {
  // Sampled densely: gamma pumps between 1 and 4.91936 in scene 18, the light
  // colour undershoots below 0 only after its final drop, and the scene 2
  // jitter bump peaks at 0.335.
  struct Case {
    int32_t scene;
    const char* name;
    float from, to, lo, hi;
  } cases[] = {
      {18, "uGamma", 0, 28, 1, 4.91936f},   {2, "uJitterCells", 0, 16, 0, 0.335f},
      {17, "uLightColor", 0, 14.65625f, 4.046228f, 45}, {11, "uFogMode", 0, 16, 0, 1},
      {18, "uKaleido", 0, 28, 0, 32},       {15, "uLightColor", 0, 28, 45, 615.3934f},
  };
  for (const Case& c : cases) {
    for (float b = c.from; b <= c.to; b += 1.0f / 128) {
      const float v = LocalValue(c.scene, b, c.name, 0);
      EXPECT_TRUE(v >= c.lo - 1e-4f && v <= c.hi + 1e-4f) << "scene " << c.scene << " " << c.name << " at " << b << ": " << v;
    }
  }
  float lowest = 1e9f;
  for (float b = 14.65625f; b <= 18.2f; b += 1.0f / 128) lowest = std::min(lowest, LocalValue(17, b, "uLightColor", 0));
  EXPECT_LT(lowest, 0) << "the final drop overshoots below 0";
  EXPECT_EQ(LocalValue(17, 20, "uLightColor", 0), 4.046228f);
}

TEST(ProductionValues, LightColourIsGreyAndSharedBySixteenToEighteen) {
  for (int32_t m = 14; m < 20; ++m) {
    const int32_t* record = SceneTrack(T, m, TrackIndex(m, "uLightColor"));
    for (int c = 1; c < 3; ++c) {
      EXPECT_EQ(TrackCurve(record, c).offset, TrackCurve(record, 0).offset) << "scene " << m;
      EXPECT_EQ(TrackCurve(record, c).count, TrackCurve(record, 0).count) << "scene " << m;
    }
  }
  const int32_t* sixteen = SceneTrack(T, 16, TrackIndex(16, "uLightColor"));
  for (int32_t m : {17, 18}) {
    const int32_t* record = SceneTrack(T, m, TrackIndex(m, "uLightColor"));
    EXPECT_TRUE(std::equal(record, record + TrackWords, sixteen)) << "scene " << m;
  }
}

TEST(ProductionValues, FlashPulsesOnTheDrumHits) {
  const float hits[17] = {0,         1.21875f,  2.75f,     4.625f,    6.484375f, 8.265625f,
                          10.140625f, 12,       13.875f,   15.578125f, 17.28125f, 19.140625f,
                          20.921875f, 22.78125f, 24.484375f, 26.203125f, 27.90625f};
  const float decay = 0.265625f, peak = 1.02538f;
  for (int32_t scene : {15, 19}) {
    const int hitCount = scene == 15 ? 17 : 5;
    const float length = SceneEnd(T, scene) - SceneStart(T, scene);
    for (int h = 0; h < hitCount; ++h) {
      const float t = hits[h];
      const std::string what = "scene " + std::to_string(scene) + " hit " + std::to_string(t);
      if (t > 0) {
        EXPECT_EQ(LocalValue(scene, t, "uFlash", 0), 0) << what << ": the hold lasts up to the hit";
      }
      EXPECT_NEAR(LocalValue(scene, t + 1e-4f, "uFlash", 0), peak, 1e-3f) << what;
      for (float s : {0.25f, 0.5f, 0.75f}) {
        const float expected = peak * (1 - s) * (1 - s) * (1 + s);
        EXPECT_NEAR(LocalValue(scene, t + s * decay, "uFlash", 0), expected, 1e-5f) << what << " s " << s;
      }
      const float next = h + 1 < hitCount ? hits[h + 1] : length;
      for (float b = t + decay; b < next && b < length; b += 0.125f) {
        EXPECT_NEAR(LocalValue(scene, b, "uFlash", 0), 0, Rounding(0)) << what << " at " << b;
      }
    }
  }
}

TEST(ProductionValues, FlashesOfSixteenToEighteenArePulsesHoldsAndRises) {
  // Every segment is a decay from 1.02538 to 0 between 0.076 and 0.89 beats
  // long, a step, a hold at 1.02538 or 0, or (scene 18) a smooth rise from 0.
  const float peak = 1.02538f;
  float shortest = 1e9f, longest = 0;
  int rises = 0;
  for (int32_t m : {16, 17, 18}) {
    const std::vector<CurveKey>& keys = ProductionScenes()[m].tracks[TrackIndex(m, "uFlash")].components[0].keys;
    for (size_t k = 0; k + 1 < keys.size(); ++k) {
      const CurveKey &a = keys[k], &b = keys[k + 1];
      const std::string what = "scene " + std::to_string(m) + " key " + std::to_string(a.time);
      EXPECT_TRUE(a.value == 0 || a.value == peak) << what;
      if (a.m0 == StepMarker) continue;
      if (a.value == peak && b.value == 0) {
        EXPECT_EQ(a.m0, -peak) << what;
        EXPECT_EQ(a.m1, 0) << what;
        shortest = std::min(shortest, b.time - a.time);
        longest = std::max(longest, b.time - a.time);
      } else {
        EXPECT_EQ(m, 18) << what << ": only scene 18 rises smoothly";
        EXPECT_TRUE(a.value == 0 && b.value == peak && a.m0 == 0 && a.m1 == 0) << what;
        EXPECT_NEAR(b.time - a.time, 1, 0.01f) << what;
        ++rises;
      }
    }
  }
  EXPECT_NEAR(shortest, 0.076f, 1e-6f);
  EXPECT_NEAR(longest, 0.89f, 1e-5f);
  EXPECT_EQ(rises, 3);
}

TEST(ProductionValues, ScenesWithoutATrackKeepWhatTheProgramWasLastSent) {
  struct Case {
    const char* name;
    int component;
    int32_t program;
    std::vector<int32_t> scenes;
    float initial, expected, tolerance;
  } cases[] = {
      // The door is shut, in its initial colour and ring, until scene 2 sends it.
      {"uDoorAnimation", 0, WorldCGBuffer, {0, 1}, 0, 0, 0},
      {"uDoorColor", 0, WorldCGBuffer, {0, 1}, 0.1f, 0.1f, 0},
      {"uDoorColor", 1, WorldCGBuffer, {0, 1}, 2, 2, 0},
      {"uDoorRingAnim", 0, WorldCGBuffer, {0, 1}, 1000, 1000, 0},
      // Scenes 3 and 7 leave it open, green, with one ring.
      {"uDoorAnimation", 0, WorldCGBuffer, {4, 5, 6, 8, 9, 10, 11}, 0, 18.43024f, 0},
      {"uDoorColor", 0, WorldCGBuffer, {4, 5, 6, 8, 9, 10, 11}, 0.1f, 0.1288383f, 0},
      {"uDoorColor", 1, WorldCGBuffer, {4, 5, 6, 8, 9, 10, 11}, 2, 1.951525f, 0},
      {"uDoorColor", 2, WorldCGBuffer, {4, 5, 6, 8, 9, 10, 11}, 1, 0.5464441f, 0},
      {"uDoorRingAnim", 0, WorldCGBuffer, {4, 5, 6, 8, 9, 10, 11}, 1000, 5, 0},
      {"uDoorRingAnim", 1, WorldCGBuffer, {4, 5, 6, 8, 9, 10, 11}, 0, 0, 0},
      {"uDoorRingAnim", 2, WorldCGBuffer, {4, 5, 6, 8, 9, 10, 11}, 0.5f, 0.5f, 0},
      // World A's programs only ever get the door's opening.
      {"uDoorAnimation", 0, WorldAGBuffer, {12, 13}, 0, 20, 0},
      {"uDoorColor", 1, WorldAGBuffer, {12, 13}, 2, 2, 0},
      {"uDoorRingAnim", 0, WorldAGBuffer, {12, 13}, 1000, 1000, 0},
      // Dark tunnel fog until scene 11; no fold before scene 5.
      {"uFogMode", 0, WorldCGBuffer, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 0, 0},
      {"uKaleido", 0, KaleidoC, {1, 2, 3}, 0, 0, 0},
      {"uJitterCells", 0, KaleidoC, {4, 5, 6, 8, 9, 10, 11}, 0, 0, 0},
      // The fringes keep scene 0's radius through World C.
      {"uChromaticAberrationRadius", 0, LensProgram, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.3f, 0.3f, 0},
      // World B: no fold, no jitter, no party before scene 17.
      {"uKaleido", 0, KaleidoB, {15, 16}, 0, 0, 0},
      {"uJitterCells", 0, KaleidoB, {15, 16, 17, 18, 19}, 0, 0, 0},
      {"uNeedsMoreParty", 0, WorldBGBuffer, {15, 16}, 0, 0, 0},
      // Scene 11 keeps the fold its last frame in scene 10 sent: under 1.
      {"uKaleido", 0, KaleidoC, {11}, 0, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    for (int32_t m : c.scenes) {
      const float value = HeldValue(c.name, c.component, c.program, m, 1, c.initial);
      EXPECT_NEAR(value, c.expected, std::max(c.tolerance, Rounding(c.expected))) << c.name << "[" << c.component << "] in program " << c.program
                                                   << ", scene " << m;
    }
  }
  // ... unless that frame came more than about 0.85 beat before the change.
  EXPECT_GT(HeldValue("uKaleido", 0, KaleidoC, 11, 1, 0, 0.9f), 1);
  EXPECT_LT(HeldValue("uKaleido", 0, KaleidoC, 11, 1, 0, 0.8f), 1);
}

TEST(ProductionCamera, TunnelCameraStaysInsideTheTunnelOnTheAxisAndMovesForward) {
  // The tunnel's cross-section: flat walls 5 (1 + sqrt 2) from the axis,
  // diagonal walls on |x| + |y| = 10 + 5 sqrt 2; the camera keeps a margin.
  const float flat = 5 * (1 + std::sqrt(2.0f)), diagonal = 10 + 5 * std::sqrt(2.0f), margin = 1.5f;
  auto inside = [&](float x, float y) {
    return std::fabs(x) <= flat - margin && std::fabs(y) <= flat - margin &&
           std::fabs(x) + std::fabs(y) <= diagonal - margin * std::sqrt(2.0f);
  };
  for (int32_t m = 0; m < 12; ++m) {
    ASSERT_EQ(T.scenePassLists[m], PassListC);
    const std::vector<Curve>& origin = ProductionScenes()[m].tracks[TrackIndex(m, "uOrigin")].components;
    for (const CurveKey& key : origin[0].keys) {
      EXPECT_EQ(key.value, 0) << "scene " << m << " key at " << key.time << ": the tunnel camera stays on x = 0";
    }
    for (const CurveKey& key : origin[1].keys) {
      EXPECT_TRUE(inside(0, key.value)) << "scene " << m << " key at " << key.time << ": y " << key.value;
    }
    // Between the keys too, and never backwards.
    const float length = SceneEnd(T, m) - SceneStart(T, m);
    float lastZ = -1e9f;
    for (float b = 0; b < length; b += 1.0f / 16) {
      const float x = LocalValue(m, b, "uOrigin", 0), y = LocalValue(m, b, "uOrigin", 1), z = LocalValue(m, b, "uOrigin", 2);
      EXPECT_TRUE(inside(x, y)) << "scene " << m << " at " << b << ": (" << x << ", " << y << ")";
      EXPECT_GE(z, lastZ) << "scene " << m << " at " << b;
      lastZ = z;
    }
  }
}

TEST(ProductionCamera, TunnelCameraNeverMeetsTheDoor) {
  // The door's mid-plane is z = 220; the hub stands 5.5 either side, the disc
  // (radius 4 about x = opening) 4. Near the plane the opening must leave the
  // disc clear of the camera on the axis by at least a unit.
  const float doorZ = 220;
  for (int32_t m = 0; m < 12; ++m) {
    const float length = SceneEnd(T, m) - SceneStart(T, m);
    for (float b = 0; b < length; b += 1.0f / 16) {
      const float y = LocalValue(m, b, "uOrigin", 1), z = LocalValue(m, b, "uOrigin", 2);
      if (std::fabs(z - doorZ) > 6.5f) continue;
      const float opening = HeldValue("uDoorAnimation", 0, WorldCGBuffer, m, b, 0);
      EXPECT_GT(std::hypot(opening, y), 5) << "scene " << m << " at " << b << ": z " << z << ", door open " << opening;
    }
  }
}

TEST(ProductionCamera, CityAndValleyCamerasKeepClearOfTheWorlds) {
  const float sqrt3 = std::sqrt(3.0f);
  for (int32_t m = 12; m < 20; ++m) {
    const float length = SceneEnd(T, m) - SceneStart(T, m);
    for (float b = 0; b < length; b += 1.0f / 16) {
      const float x = LocalValue(m, b, "uOrigin", 0), y = LocalValue(m, b, "uOrigin", 1), z = LocalValue(m, b, "uOrigin", 2);
      const std::string at = "scene " + std::to_string(m) + " at " + std::to_string(b) + ": (" + std::to_string(x) +
                             ", " + std::to_string(y) + ", " + std::to_string(z) + ")";
      if (m == 12) {
        // Inside the cross tunnel at z = 0: an octagon in y and z, flat sides
        // 5 (1 + sqrt 2) from its axis, diagonals on |y| + |z| = 10 + 5 sqrt 2.
        EXPECT_TRUE(std::fabs(y) < 10 && std::fabs(z) < 10 && std::fabs(y) + std::fabs(z) < 15) << at;
      } else if (m == 13) {
        // In the gap between the bands and their bulges (|x| below 6.7 in every cell).
        EXPECT_LT(std::fabs(x), 5) << at;
      } else {
        // Above the valley's blocks (floor at tan(0.707) |x| - 20 / cos(0.707),
        // blocks up to 10 along the slope's normal) ...
        EXPECT_GT(y, std::tan(0.707f) * std::fabs(x) - 20 / std::cos(0.707f) + 10 / std::cos(0.707f) + 1) << at;
        // ... behind the moving light: ahead of it the row of octahedra hangs low ...
        const float lightZ = LocalValue(m, b, "uLightPos", 2);
        EXPECT_LT(z, lightZ - 10) << at;
        // ... and clear of the small octahedra behind it (faces 5 from centres at
        // (0, 35, 60 k), vertices 5 sqrt 3 away).
        const float cellZ = 60 * std::round(z / 60);
        EXPECT_GT(std::fabs(x) + std::fabs(y - 35) + std::fabs(z - cellZ), 5 * sqrt3 + 2) << at;
        // With the triangles on, the camera stays inside every one of them
        // (incircle radius 0.289 x 12 at least) or above all of them.
        const float party = HeldValue("uNeedsMoreParty", 0, WorldBGBuffer, m, b, 0);
        const float fromAxis = std::hypot(x, y);
        if (party != 0) {
          EXPECT_TRUE(fromAxis < 3 || fromAxis > 24 / sqrt3 + 1) << at;
        }
      }
    }
  }
}
