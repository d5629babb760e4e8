// The authoring short forms, read back through the packer and the evaluator:
// eased halves, pulses and the camera bob.
#include <gtest/gtest.h>

#include <string>

#include "data/production.h"
#include "data/render_graph.h"
#include "timeline/timeline.h"
#include "data/timeline_builder.h"

namespace {

// Packs one curve as the only track of a one-scene timeline and evaluates it.
struct OneCurve {
  // Packs the curve as uGamma, the only track of one PassListA scene spanning beats 0 to 64. Any
  // packing error leaves `error` non-empty and fails the test.
  explicit OneCurve(const Curve& curve) {
    std::string error;
    packed = PackTimeline({{0, 64, PassListA, {Track("uGamma", {curve})}}}, BuiltInGraph(), error);
    EXPECT_EQ(error, "");
  }
  float operator()(float beat) const {
    // The third and fourth words of the packed track are passed where EvaluateCurve takes the
    // curve's key offset and key count.
    return EvaluateCurve(packed.keyPool.data(), packed.trackWords[2], packed.trackWords[3], beat);
  }
  PackedTimeline packed;
};

}  // namespace

TEST(TimelineBuilder, ShortFormsGiveTheirShapes) {
  // With s = beat / 4, ease in at beat 1 gives 1 + 2 * 0.0625 = 1.125. Ease out at beat 1 gives 1
  // + 2 * (0.5 - 0.0625) = 1.875.
  const OneCurve easeIn(Keys(0, 1).EaseIn(4, 3));    // 1 + 2 s^2
  const OneCurve easeOut(Keys(0, 1).EaseOut(4, 3));  // 1 + 2 (2s - s^2)
  // Stay(3) puts a key holding 2 at beat 3, then the line runs to 6 at beat 4. Beat 3.5 is
  // therefore halfway, at 4.
  const OneCurve stay(Keys(0, 2).Stay(3).Linear(4, 6));
  // The cases show hits at 1 and 3, a peak of 2, a rest of 0.25 and a half-beat decay. At beat
  // 1.125, s is 0.25.
  const OneCurve pulses(Pulses({1, 3}, 0.5f, 2, 0.25f));
  struct Case {
    const char* what;
    const OneCurve& curve;
    float beat, expected;
  } cases[] = {
      {"ease in starts flat", easeIn, 1, 1.125f},
      {"ease in at the middle", easeIn, 2, 1.5f},
      {"ease in arrives", easeIn, 4, 3},
      {"ease out leaves fast", easeOut, 1, 1.875f},
      {"ease out at the middle", easeOut, 2, 2.5f},
      {"ease out arrives", easeOut, 4, 3},
      {"stay holds the value", stay, 2.9f, 2},
      {"stay's key carries the value on", stay, 3.5f, 4},
      {"before the first hit: the peak", pulses, 0, 2},
      {"a decay at a quarter: (1 - s)^2 (1 + s)", pulses, 1.125f, 0.25f + 1.75f * 0.75f * 0.75f * 1.25f},
      {"a decay at the middle", pulses, 1.25f, 0.25f + 1.75f * 0.5f * 0.5f * 1.5f},
      {"the decay lands on the rest value", pulses, 1.5f, 0.25f},
      {"the rest holds until the next hit", pulses, 2.9f, 0.25f},
      {"at the next hit's beat the hold still shows", pulses, 3, 0.25f},
      {"the second pulse", pulses, 3.25f, 0.25f + 1.75f * 0.5f * 0.5f * 1.5f},
      {"after the last decay: the rest value", pulses, 10, 0.25f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve(c.beat), c.expected, 1e-5f) << c.what;
}

TEST(TimelineBuilder, PulsesLeaveWithSlopeAndLandFlatThenStep) {
  // From Keys(0, 0), one pulse adds exactly two keys after the start: the hit and the rest. The
  // start key becomes a step.
  const Keys keys = Keys(0, 0).Pulse(2, 0.25f);
  ASSERT_EQ(keys.curve.keys.size(), 3u);
  const CurveKey &hold = keys.curve.keys[0], &hit = keys.curve.keys[1], &rest = keys.curve.keys[2];
  EXPECT_EQ(hold.m0, StepMarker);
  EXPECT_EQ(hit.time, 2);
  EXPECT_EQ(hit.value, PulsePeak);
  EXPECT_EQ(hit.m0, -PulsePeak);
  EXPECT_EQ(hit.m1, 0);
  EXPECT_EQ(rest.time, 2.25f);
  EXPECT_EQ(rest.value, 0);
}

TEST(TimelineBuilder, BobAlternatesEasedHalvesUntilItsEnd) {
  // Keys fall every 2 beats through beat 8, giving times 0, 2, 4, 6 and 8. Their values alternate
  // 0 and 0.5, each with zero slopes.
  const Keys keys = Keys(0, 0).Bob(8, 2, 0, 0.5f);
  ASSERT_EQ(keys.curve.keys.size(), 5u);
  for (size_t k = 0; k < keys.curve.keys.size(); ++k) {
    const CurveKey& key = keys.curve.keys[k];
    EXPECT_EQ(key.time, 2.0f * k) << "key " << k;
    EXPECT_EQ(key.value, k % 2 ? 0.5f : 0.0f) << "key " << k;
    if (k + 1 < keys.curve.keys.size()) {
      EXPECT_TRUE(key.m0 == 0 && key.m1 == 0) << "key " << k;
    }
  }
  // Starting at the top it heads down first; a last half may run past the end.
  const Keys down = Keys(1, 0.5f).Bob(4, 2, 0, 0.5f);
  // Starting at 0.5 on beat 1, the second half would end at 5. That key is still written, even
  // though it lies past the end at 4.
  ASSERT_EQ(down.curve.keys.size(), 3u);
  EXPECT_EQ(down.curve.keys[1].value, 0);
  EXPECT_EQ(down.curve.keys[2].time, 5);
  const OneCurve bob(keys);
  // Zero slopes at both ends make beat 1 the middle of the 0 to 0.5 rise, so the value there is
  // 0.25.
  EXPECT_NEAR(bob(1), 0.25f, 1e-6f);
  EXPECT_NEAR(bob(3), 0.25f, 1e-6f);
  EXPECT_NEAR(bob(4), 0, 1e-6f);
}
