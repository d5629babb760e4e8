// Which curves hold one value over a scene, bit for bit: what a program
// variant may write in as a constant. Every curve said to hold gives that
// value at every beat tried from 0 to the scene's length.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "timeline/timeline.h"

TEST(CurveHolds, FlatCurvesHoldAndAnythingThatCouldMoveDoesNot) {
  const float step = FLT_MAX;
  struct Case {
    const char* what;
    std::vector<float> keys;  // (time, value, m0, m1) each
    float length;
    bool holds;
    float value;
  };
  const Case table[] = {
      {"one key", {2, 2.5f, 0, 0}, 8, true, 2.5f},
      {"one key at -0", {0, -0.0f, 0, 0}, 8, true, -0.0f},
      {"equal keys with flat tangents, past the last key too", {0, 3, 0, 0, 4, 3, 0, 0}, 8, true, 3},
      {"a step to the same value, then flat", {0, 3, step, 0, 2, 3, 0, 0, 4, 3, 0, 0}, 8, true, 3},
      {"a step to another value after the scene", {0, 1, step, 0, 10, 2, 0, 0}, 8, true, 1},
      {"a segment that starts at the scene's end", {0, 1, 0, 0, 8, 1, 1, 1, 12, 5, 0, 0}, 8, true, 1},
      {"a step to another value within the scene", {0, 1, step, 0, 4, 2, 0, 0}, 8, false, 0},
      {"a line", {0, 0, 1, 1, 4, 1, 0, 0}, 8, false, 0},
      {"equal keys with a tangent", {0, 3, 1, 0, 4, 3, 0, 0}, 8, false, 0},
      {"a later segment that moves within the scene", {0, 1, 0, 0, 4, 1, 0, 0, 10, 5, 0, 0}, 8, false, 0},
      // A Hermite segment adds +0 to its value, which turns -0 into +0.
      {"equal keys at -0", {0, -0.0f, 0, 0, 4, -0.0f, 0, 0}, 8, false, 0},
      // Past a last key at the same beat, the segment divides 0 by 0.
      {"a last segment of no length", {0, 1, 0, 0, 0, 1, 0, 0}, 4, false, 0},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    std::vector<float> pool = {0};  // the curve sits at offset 0, its keys from 1
    pool.insert(pool.end(), c.keys.begin(), c.keys.end());
    const int32_t count = int32_t(c.keys.size());
    float value = 99;
    ASSERT_EQ(CurveHoldsOneValue(pool.data(), 0, count, c.length, value), c.holds);
    if (!c.holds) continue;
    EXPECT_EQ(std::memcmp(&value, &c.value, sizeof value), 0) << value;
    for (float beat = 0; beat <= c.length; beat += 1.0f / 64) {
      const float shown = EvaluateCurve(pool.data(), 0, count, beat);
      ASSERT_EQ(std::memcmp(&shown, &value, sizeof value), 0) << "beat " << beat << ": " << shown;
    }
  }
}
