// The studio's timeline edits: the packed timeline unpacks to scenes that
// pack back to the same words; inserting a key keeps the curve's shape;
// deleting, moving with the grid, tangents and steps keep every curve's keys
// increasing inside its scene; the history undoes and redoes to the same
// text; and an edited timeline saved reads back to the same keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/production.h"
#include "data/render_graph.h"
#include "data/timeline_builder.h"
#include "data/timeline_file.h"
#include "studio/timeline_edit.h"
#include "timeline/timeline.h"

namespace {

// Length of the one scene SmallTimeline packs. Inserts and moves clamp to it: a key at beat 6
// moved 5 beats ends at 8, not 11, and a key inserted at beat 100 lands on 8.
constexpr float SceneBeats = 8;

template <typename T>
void ExpectSameWords(const std::vector<T>& actual, const T* expected, size_t count, const char* table) {
  // The static_assert keeps each memcmp of 4 bytes covering exactly one element. Comparing bytes
  // rather than with == means a -0 where 0 was expected, or a NaN, shows as a difference.
  static_assert(sizeof(T) == 4, "tables hold 32-bit words");
  // The size is asserted first, so the loop never reads past the end of `actual`. `expected` is
  // trusted to hold `count` words.
  ASSERT_EQ(actual.size(), count) << table;
  for (size_t i = 0; i < count; ++i) {
    // ASSERT_EQ stops at the first differing word, so a shifted table reports one failure instead
    // of one per word.
    ASSERT_EQ(std::memcmp(&actual[i], &expected[i], 4), 0) << table << "[" << i << "] is " << actual[i] << ", not "
                                                            << expected[i];
  }
}

// Compares all five tables of a packed timeline against a compiled-in one. sceneBeats and
// sceneTracks hold two words per scene and pass lists hold one. The trackWords and keyPool counts
// come from the expected timeline's own counts.
void ExpectSameTables(const PackedTimeline& packed, const Timeline& expected) {
  const size_t scenes = size_t(expected.sceneCount);
  ExpectSameWords(packed.sceneBeats, expected.sceneBeats, 2 * scenes, "sceneBeats");
  ExpectSameWords(packed.scenePassLists, expected.scenePassLists, scenes, "scenePassLists");
  ExpectSameWords(packed.sceneTracks, expected.sceneTracks, 2 * scenes, "sceneTracks");
  ExpectSameWords(packed.trackWords, expected.trackWords, size_t(expected.trackWordCount), "trackWords");
  ExpectSameWords(packed.keyPool, expected.keyPool, size_t(expected.keyPoolSize), "keyPool");
}

// Gathers key beats in order, so a whole curve's layout can be checked with one vector comparison.
std::vector<float> BeatsOf(const Curve& curve) {
  std::vector<float> beats;
  for (const CurveKey& key : curve.keys) beats.push_back(key.time);
  return beats;
}

// Every curve's keys increase strictly from the scene's start, and end
// inside it: the rule every edit keeps. (The built-in timeline has keys past
// its scenes' ends, where a curve's last swing was written in full; edits
// move only the keys they name.)
void ExpectKeysInOrder(const TimelineEdit& edit, const char* what, bool insideScenes = true) {
  for (size_t m = 0; m < edit.scenes.size(); ++m) {
    for (const TrackSource& track : edit.scenes[m].tracks) {
      for (const Curve& curve : track.components) {
        // An empty curve fails here because every edit must leave at least one key; DeleteKeys
        // keeps the first key even when all of them are named.
        ASSERT_FALSE(curve.keys.empty()) << what;
        for (size_t k = 0; k < curve.keys.size(); ++k) {
          EXPECT_GE(curve.keys[k].time, 0) << what;
          if (insideScenes) {
            // The bound is inclusive: a key may sit exactly on the scene's end, as the clamped
            // moves and inserts to beat 8 do.
            EXPECT_LE(curve.keys[k].time, SceneLength(edit, int32_t(m))) << what;
          }
          if (k > 0) {
            // Strictly greater: two keys on the same beat break the rule, which is why moves stop
            // one float short of a neighbour.
            EXPECT_GT(curve.keys[k].time, curve.keys[k - 1].time) << what << ", key " << k;
          }
        }
      }
    }
  }
}

// One eight-beat scene of world A with a uLightPos track whose components
// are the given curves; the edit's curve c is KeyRef{0, 0, c}.
struct SmallTimeline : testing::Test {
  TimelineEdit edit;
  // Packs one scene starting at beat 0, SceneBeats long, in pass list A, and fails on any pack
  // error. It then starts the edit from a view of that packing, with names from the built-in
  // graph. The case loops call this once per case and expect the edited curve to be exactly the
  // case's curve afterwards.
  void Start(const std::vector<Curve>& curves) {
    std::string error;
    const PackedTimeline packed =
        PackTimeline({{0, SceneBeats, PassListA, {{"uLightPos", curves}}}}, BuiltInGraph(), error);
    ASSERT_EQ(error, "");
    StartEdit(edit, ViewOf(packed, BuiltInGraph().stringPointers.data()), BuiltInGraph());
  }
  // A KeyRef is {scene, track, component, key}. CurveOf uses the first three and takes key 0 here
  // only as filler.
  Curve& CurveAt(int32_t component) { return *CurveOf(edit, {0, 0, component, 0}); }
};

std::string TextOf(const TimelineEdit& edit) { return TimelineText(edit.view, *edit.production); }

}  // namespace

// Checks that the built-in timeline round-trips twice: ScenesOf unpacks it and PackTimeline
// rebuilds the same words, then StartEdit's own packing matches too.
TEST(TimelineEdit, TheBuiltInTimelineUnpacksToScenesThatPackToTheSameWords) {
  std::string error;
  const PackedTimeline packed = PackTimeline(ScenesOf(ProductionTimeline), BuiltInGraph(), error);
  ASSERT_EQ(error, "");
  ExpectSameTables(packed, ProductionTimeline);

  TimelineEdit edit;
  StartEdit(edit, ProductionTimeline, BuiltInGraph());
  ExpectSameTables(edit.packed, ProductionTimeline);
  // The view reads from edit.packed's own key pool and the graph's own string table, so the view
  // always shows what edit.packed holds.
  EXPECT_EQ(edit.view.keyPool, edit.packed.keyPool.data());
  EXPECT_EQ(edit.view.names, BuiltInGraph().stringPointers.data());
  // A freshly started edit counts as unchanged.
  EXPECT_FALSE(IsDirty(edit));
}

TEST_F(SmallTimeline, InsertingAKeyKeepsTheCurvesShape) {
  const struct {
    const char* what;
    Curve curve;
    float beat;
    // `index` is what InsertKey returns. For "on a key" that is the existing key's index and no
    // key is added. For "past the scene's end", beat 100 clamps to 8 and becomes index 2, after
    // the keys at 0 and 3.
    int32_t index;   // of the key inserted or found
    float keyBeat;   // where it lands
    // Only the "step segment" case sets this: a key inserted inside a Hold keeps the hold going by
    // marking m0 with StepMarker.
    bool step;       // whether the new key starts a step
    bool added;      // false: a key was there
  } cases[] = {
      {"Hermite segment", Keys(0, 1).Hermite(4, 3, 2.5f, -1).Linear(6, 0), 1.3f, 1, 1.3f, false, true},
      {"eased segment, late", Keys(1, -2).Eased(7, 5), 6.1f, 1, 6.1f, false, true},
      {"step segment", Keys(0, 1).Hold(4, 3).Eased(8, 0), 2.5f, 1, 2.5f, true, true},
      {"before the first key", Keys(2, 1).Linear(5, 4), 1, 0, 1, false, true},
      {"after the last key", Keys(0, 1).EaseOut(3, 2), 6, 2, 6, false, true},
      {"a constant", Constant(0.5f), 3, 1, 3, false, true},
      {"past the scene's end", Keys(0, 1).Linear(3, 2), 100, 2, SceneBeats, false, true},
      {"on a key", Keys(0, 1).Linear(3, 2).Eased(5, 0), 3, 1, 3, false, false},
  };
  for (const auto& c : cases) {
    Start({c.curve});
    const size_t keysBefore = c.curve.keys.size();
    // Every case inserts into component 0 of track 0 of scene 0.
    EXPECT_EQ(InsertKey(edit, {0, 0, 0, 0}, c.beat), c.index) << c.what;
    const Curve& after = CurveAt(0);
    ASSERT_EQ(after.keys.size(), keysBefore + (c.added ? 1 : 0)) << c.what;
    EXPECT_EQ(after.keys[size_t(c.index)].time, c.keyBeat) << c.what;
    EXPECT_EQ(after.keys[size_t(c.index)].m0 == StepMarker, c.step) << c.what;
    ExpectKeysInOrder(edit, c.what);
    // Samples 401 beats from -1 to 9. That covers the stretch before the first key, every segment,
    // and past the scene's end. The edited curve must match the original within a tolerance
    // relative to the value's size.
    for (int i = 0; i <= 400; ++i) {
      const float beat = -1 + 10.0f * float(i) / 400;
      const float expected = CurveValue(c.curve, beat);
      EXPECT_NEAR(CurveValue(after, beat), expected, 2e-6f * (1 + std::fabs(expected)))
          << c.what << " at beat " << beat;
    }
    // What plays is the edited curve.
    std::string error;
    ASSERT_TRUE(Repack(edit, error)) << error;
    // After a repack, the playing track's curve holds four words per key (beat, value, m0, m1).
    // For example, 3 keys give a count of 12.
    const KeyCurveRef packed = TrackCurve(SceneTrack(edit.view, 0, 0), 0);
    EXPECT_EQ(packed.count, int32_t(4 * after.keys.size())) << c.what;
  }
  // Refs that name nothing return -1 instead of inserting: component 3 of a one-component track,
  // or scene 1 when there is one scene.
  EXPECT_EQ(InsertKey(edit, {0, 0, 3, 0}, 1), -1) << "the track has one component";
  EXPECT_EQ(InsertKey(edit, {1, 0, 0, 0}, 1), -1) << "there is one scene";
}

TEST_F(SmallTimeline, SettingAValueAtABeatAddsOrChangesTheKeyThere) {
  Start({Keys(0, 1).Linear(4, 2)});
  // Beat 2 falls between the keys at 0 and 4, so a key is added at index 1. Beat 4 then finds the
  // old last key, now at index 2, and only changes its value.
  EXPECT_EQ(SetValueAt(edit, {0, 0, 0, 0}, 2, 7), 1);
  EXPECT_EQ(SetValueAt(edit, {0, 0, 0, 0}, 4, 1e30f), 2);
  ASSERT_EQ(CurveAt(0).keys.size(), 3u);
  EXPECT_EQ(CurveAt(0).keys[1].value, 7);
  // The 1e30 passed above is clamped to LargestKeyNumber instead of being stored.
  EXPECT_EQ(CurveAt(0).keys[2].value, LargestKeyNumber);
}

TEST_F(SmallTimeline, DeletingKeysKeepsOneKeyPerCurve) {
  Start({Keys(0, 1).Linear(2, 2).Linear(4, 3).Linear(6, 4), Keys(0, 5).Linear(4, 6), Keys(1, 7).Eased(3, 8)});
  // Any order, a key named twice, keys that do not exist.
  DeleteKeys(edit, {{0, 0, 0, 3}, {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 3}, {0, 0, 2, 9}, {0, 1, 0, 0}});
  // Curve 0 had keys at 0, 2, 4 and 6. Deleting indices 1 and 3 leaves beats 0 and 4, with values
  // 1 and 3.
  EXPECT_EQ(BeatsOf(CurveAt(0)), (std::vector<float>{0, 4}));
  EXPECT_EQ(CurveAt(0).keys[1].value, 3);
  // The new last key's tangents are not read: they are packing's zeros.
  EXPECT_EQ(CurveAt(0).keys[1].m0, 0);
  EXPECT_EQ(CurveAt(0).keys[1].m1, 0);
  ASSERT_EQ(CurveAt(1).keys.size(), 1u) << "every key named: the first stays";
  EXPECT_EQ(CurveAt(1).keys[0].value, 5);
  // Curve 2 is unchanged, since both refs to it name nothing.
  EXPECT_EQ(BeatsOf(CurveAt(2)), (std::vector<float>{1, 3}));
  std::string error;
  EXPECT_TRUE(Repack(edit, error)) << error;
}

// Keys at beats 0, 2, 4 and 6 of an eight-beat scene, some moved.
TEST_F(SmallTimeline, MovedKeysSnapToTheGridAndStayBetweenTheirNeighboursAndInTheScene) {
  const struct {
    const char* what;
    std::vector<int32_t> keys;
    float beats, grid;
    std::vector<float> expected;
  } cases[] = {
      {"free", {1}, 0.6f, 0, {0, 2.6f, 4, 6}},
      {"snapped", {1}, 0.6f, 1, {0, 3, 4, 6}},
      {"snapped back", {1}, 0.4f, 1, {0, 2, 4, 6}},
      {"snapped onto a neighbour: the line before it", {1}, 1.8f, 1, {0, 3, 4, 6}},
      {"snapped past a neighbour: the last line before it", {1}, 3.4f, 1, {0, 3, 4, 6}},
      {"snapped backwards onto a neighbour", {2}, -2.2f, 1, {0, 2, 3, 6}},
      {"no grid line between the neighbours", {1}, 1.8f, 4, {0, 2, 4, 6}},
      {"free past a neighbour: just before it", {1}, 5, 0, {0, std::nextafter(4.0f, 0.0f), 4, 6}},
      {"past the scene's end", {3}, 5, 0, {0, 2, 4, 8}},
      {"past the scene's end, snapped", {3}, 5, 1.5f, {0, 2, 4, 7.5f}},
      {"before the scene's start", {0}, -3, 0, {0, 2, 4, 6}},
      {"off the grid to the start", {0, 1}, -0.3f, 1, {0, 2, 4, 6}},
      {"a run, free", {1, 2}, 1, 0, {0, 3, 5, 6}},
      {"a run into a neighbour", {1, 2}, 3, 0, {0, 5, std::nextafter(6.0f, 0.0f), 6}},
      {"a run snapped onto one line", {1, 2}, 3, 1, {0, 4, 5, 6}},
      {"a run with room for one of its keys", {1, 2}, 1, 4, {0, 2, 4, 6}},
      {"every key, to the end", {0, 1, 2, 3}, 10, 1, {5, 6, 7, 8}},
      {"two runs", {3, 1}, 1.5f, 0, {0, 3.5f, 4, 7.5f}},
  };
  for (const auto& c : cases) {
    Start({Keys(0, 1).Linear(2, 2).Linear(4, 3).Linear(6, 4)});
    std::vector<KeyRef> refs;
    for (int32_t k : c.keys) refs.push_back({0, 0, 0, k});
    // The arguments after the refs are the beat shift, the value shift and the grid; a grid of 0
    // moves freely.
    MoveKeys(edit, refs, c.beats, 0, c.grid);
    EXPECT_EQ(BeatsOf(CurveAt(0)), c.expected) << c.what;
    ExpectKeysInOrder(edit, c.what);
  }
}

TEST_F(SmallTimeline, MovingKeysOfSeveralCurvesMovesTheirValuesWithinTheLargestKeyNumber) {
  Start({Keys(0, 1).Linear(2, 2), Keys(0, 3).Linear(4, 4), Constant(5)});
  // Every named key moves by +1 beat and +0.5 value. Curve 0's key 0 goes from (0, 1) to (1, 1.5),
  // curve 1's key 1 from (4, 4) to (5, 4.5), and the constant's only key to beat 1.
  MoveKeys(edit, {{0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 2, 0}}, 1, 0.5f, 0);
  EXPECT_EQ(BeatsOf(CurveAt(0)), (std::vector<float>{1, 2}));
  EXPECT_EQ(CurveAt(0).keys[0].value, 1.5f);
  EXPECT_EQ(CurveAt(0).keys[1].value, 2) << "not moved";
  EXPECT_EQ(BeatsOf(CurveAt(1)), (std::vector<float>{0, 5}));
  EXPECT_EQ(CurveAt(1).keys[1].value, 4.5f);
  EXPECT_EQ(BeatsOf(CurveAt(2)), (std::vector<float>{1}));
  MoveKeys(edit, {{0, 0, 0, 0}}, 0, 1e30f, 0);
  // Value shifts are clamped to ±LargestKeyNumber, just as SetValueAt clamps.
  EXPECT_EQ(CurveAt(0).keys[0].value, LargestKeyNumber);
  MoveKeys(edit, {{0, 0, 0, 0}}, 0, -1e30f, 0);
  EXPECT_EQ(CurveAt(0).keys[0].value, -LargestKeyNumber);

  // One key's beat set: kept between its neighbours as a move keeps it.
  SetKeyBeat(edit, {0, 0, 1, 1}, -4);
  // Beat -4 would pass the neighbour at 0, so the key stops at the smallest float above 0.
  EXPECT_EQ(BeatsOf(CurveAt(1)), (std::vector<float>{0, std::nextafter(0.0f, 1.0f)}));
  SetKeyValue(edit, {0, 0, 1, 1}, -2e30f);
  EXPECT_EQ(CurveAt(1).keys[1].value, -LargestKeyNumber);
}

TEST_F(SmallTimeline, TangentsMakeAStepHermiteAndLeaveTheLastKeyAlone) {
  Start({Keys(0, 1).Hold(4, 3)});
  // Key 0 is a step. Giving it tangents turns its segment into a Hermite one, with -1e30 clamped
  // to -LargestKeyNumber. Key 1 is the last key, so its tangents 5, 5 are ignored and stay 0.
  SetTangents(edit, {0, 0, 0, 0}, 2, -1e30f);
  SetTangents(edit, {0, 0, 0, 1}, 5, 5);
  const Curve expected = Keys(0, 1).Hermite(4, 3, 2, -LargestKeyNumber);
  ASSERT_EQ(CurveAt(0).keys.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(CurveAt(0).keys[k].m0, expected.keys[k].m0) << "key " << k;
    EXPECT_EQ(CurveAt(0).keys[k].m1, expected.keys[k].m1) << "key " << k;
  }
  // Beat 1 lies inside the changed segment, so its value shows the tangents as well as the stored
  // words.
  EXPECT_EQ(CurveValue(CurveAt(0), 1), CurveValue(expected, 1));
}

TEST_F(SmallTimeline, ToggleStepMakesStepsUnlessAllAreStepsThenStraightLines) {
  // One Start for all four cases: each toggle acts on the curve as the previous case left it.
  Start({Keys(0, 1).Hold(2, 3).Linear(4, 0).Eased(6, 2)});
  const std::vector<KeyRef> all = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0, 3}};
  const struct {
    const char* what;
    std::vector<KeyRef> keys;
    std::vector<float> m0, m1;  // of the first three keys
  } cases[] = {
      {"mixed: all become steps", all, {StepMarker, StepMarker, StepMarker}, {0, 0, 0}},
      {"all steps: straight lines", all, {2, -3, 2}, {2, -3, 2}},
      {"one line: a step", {{0, 0, 0, 1}}, {2, StepMarker, 2}, {2, 0, 2}},
      {"only the last key: nothing", {{0, 0, 0, 3}}, {2, StepMarker, 2}, {2, 0, 2}},
  };
  for (const auto& c : cases) {
    ToggleStep(edit, c.keys);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(CurveAt(0).keys[k].m0, c.m0[k]) << c.what << ", key " << k;
      EXPECT_EQ(CurveAt(0).keys[k].m1, c.m1[k]) << c.what << ", key " << k;
    }
    // The last key's tangents stay 0 through every toggle.
    EXPECT_EQ(CurveAt(0).keys[3].m0, 0) << c.what;
    EXPECT_EQ(CurveAt(0).keys[3].m1, 0) << c.what;
  }
}

TEST(TimelineEdit, UndoAndRedoGoBackToTheSameTextByteForByte) {
  TimelineEdit edit;
  StartEdit(edit, ProductionTimeline, BuiltInGraph());
  std::string error;
  const KeyRef curve = {3, 5, 1, 0};  // uOrigin.y
  ASSERT_NE(CurveOf(edit, curve), nullptr);
  // texts[i] is the saved text after i changes, and texts[0] is the untouched production.
  std::vector<std::string> texts = {TextOf(edit)};

  BeginChange(edit);
  const int32_t inserted = InsertKey(edit, curve, 1.25f);
  ASSERT_TRUE(EndChange(edit, error)) << error;
  texts.push_back(TextOf(edit));
  // A drag: moved again from where it began at every step, one change.
  BeginChange(edit);
  for (float beats : {0.1f, 0.4f, 0.7f}) {
    // Each drag step first goes back to the state at BeginChange, so the shifts 0.1, 0.4 and 0.7
    // do not add up. Only the last one, 0.7, remains, recorded as one undo step.
    RestoreChangeStart(edit);
    MoveKeys(edit, {{3, 5, 1, inserted}}, beats, 0.5f, 0.25f);
    ASSERT_TRUE(Repack(edit, error)) << error;
  }
  ASSERT_TRUE(EndChange(edit, error)) << error;
  texts.push_back(TextOf(edit));
  BeginChange(edit);
  ToggleStep(edit, {{3, 5, 1, 0}, {3, 5, 1, inserted}});
  ASSERT_TRUE(EndChange(edit, error)) << error;
  texts.push_back(TextOf(edit));
  for (size_t i = 1; i < texts.size(); ++i) ASSERT_NE(texts[i], texts[i - 1]) << "change " << i << " changed nothing";
  // A change that changes nothing leaves no step.
  BeginChange(edit);
  MoveKeys(edit, {{3, 5, 1, inserted}}, 0, 0, 0);
  ASSERT_TRUE(EndChange(edit, error)) << error;
  // Three undo steps: the insert, the drag and the toggle; the no-op move added none.
  EXPECT_EQ(edit.undo.size(), 3u);
  EXPECT_TRUE(IsDirty(edit));

  // `i-- > 0` starting from size-1 visits size-2 down to 0, so each undo is checked against the
  // text one change earlier.
  for (size_t i = texts.size() - 1; i-- > 0;) {
    ASSERT_TRUE(Undo(edit));
    EXPECT_EQ(TextOf(edit), texts[i]) << "undone to " << i;
  }
  EXPECT_FALSE(Undo(edit));
  EXPECT_FALSE(IsDirty(edit));
  // Undoing everything restores the production's exact words, not just text that looks equal.
  ExpectSameTables(edit.packed, ProductionTimeline);
  for (size_t i = 1; i < texts.size(); ++i) {
    ASSERT_TRUE(Redo(edit));
    EXPECT_EQ(TextOf(edit), texts[i]) << "redone to " << i;
  }
  EXPECT_FALSE(Redo(edit));

  // A new change after an undo forgets what was undone.
  ASSERT_TRUE(Undo(edit));
  BeginChange(edit);
  SetKeyValue(edit, {3, 5, 1, 0}, 42);
  ASSERT_TRUE(EndChange(edit, error)) << error;
  EXPECT_FALSE(Redo(edit));
  // A change that does not pack is refused, and the scenes are as before it.
  const std::string good = TextOf(edit);
  BeginChange(edit);
  SetKeyValue(edit, {3, 5, 1, 0}, 43);
  edit.scenes[3].tracks[5].name = "uNoSuchUniform";
  // A change that cannot pack (an unknown uniform name) is refused with an error naming the
  // uniform. The scenes roll back to the text before BeginChange, and key 0 keeps the 42 set by
  // the previous change.
  EXPECT_FALSE(EndChange(edit, error));
  EXPECT_NE(error.find("uNoSuchUniform"), std::string::npos) << error;
  EXPECT_EQ(TextOf(edit), good);
  EXPECT_EQ(CurveOf(edit, curve)->keys[0].value, 42);
}

TEST(TimelineEdit, AnEditedTimelineSavedReadsBackToTheSameKeys) {
  TimelineEdit edit;
  StartEdit(edit, ProductionTimeline, BuiltInGraph());
  std::string error;
  BeginChange(edit);
  const KeyRef curve = {5, 3, 1, 0};  // uOrigin.y
  ASSERT_NE(CurveOf(edit, curve), nullptr);
  const int32_t a = InsertKey(edit, curve, 0.37f);
  // The second key is placed at 61% of scene 5's length, so it lies after the one at beat 0.37.
  const int32_t b = InsertKey(edit, curve, SceneLength(edit, 5) * 0.61f);
  ASSERT_GE(a, 0);
  ASSERT_GT(b, a);
  MoveKeys(edit, {{5, 3, 1, a}}, 0.1f, -0.003f, 0);
  SetTangents(edit, {5, 3, 1, b}, 1.0f / 3, -0.7f);
  ToggleStep(edit, {{5, 3, 1, a}});
  // This delete names a key of scene 0, a different curve from the one edited above.
  DeleteKeys(edit, {{0, 0, 0, 0}});
  ASSERT_TRUE(EndChange(edit, error)) << error;
  // The check of the scene's end is off here, because the built-in timeline already has keys past
  // its scenes' ends.
  ExpectKeysInOrder(edit, "edited", false);
  EXPECT_TRUE(IsDirty(edit));

  const std::string text = TextOf(edit);
  PackedTimeline read;
  ASSERT_EQ(ReadTimelineText(text, "saved.toml", BuiltInGraph(), read), "");
  const Timeline view = ViewOf(read, BuiltInGraph().stringPointers.data());
  // The saved text reads back to exactly the edit's current tables.
  ExpectSameTables(read, edit.view);
  TimelineEdit again;
  StartEdit(again, view, BuiltInGraph());
  // IsDirty compares the scenes with `saved`. Setting `saved` to the first edit's scenes shows the
  // file holds the edited scenes.
  again.saved = edit.scenes;
  EXPECT_FALSE(IsDirty(again)) << "the file's scenes are the edited ones";
  // MarkSaved makes the current scenes the saved ones, so the edit is no longer dirty.
  MarkSaved(edit);
  EXPECT_FALSE(IsDirty(edit));
}
