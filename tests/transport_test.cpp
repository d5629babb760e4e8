// The transport, the clock of real-time playback, on the production timeline: playing and
// pausing, seeks that clamp, scene jumps, the loop, and which moves count as
// jumps (the caller rebuilds state and restarts the music after those).
#include <gtest/gtest.h>

#include "data/production.h"
#include "engine/transport.h"

namespace {

const Timeline& Demo() { return ProductionTimeline; }
double Start(int scene) { return SceneStart(Demo(), scene); }
double End(int scene) { return SceneEnd(Demo(), scene); }
double MsForBeats(double beats) { return beats / BeatsPerSecond * 1000; }

}  // namespace

TEST(Transport, PlaysAtItsSpeedAndHoldsStillWhilePaused) {
  Transport t = StartTransport(Demo(), BeatsPerSecond, 10, 2, 1000);
  EXPECT_NEAR(CurrentBeat(t, 1000 + MsForBeats(3)), 16, 1e-9);  // twice as fast
  TogglePause(t, 1000 + MsForBeats(3));
  EXPECT_NEAR(CurrentBeat(t, 90000), 16, 1e-9);
  TogglePause(t, 90000);
  EXPECT_NEAR(CurrentBeat(t, 90000 + MsForBeats(1)), 18, 1e-9);
  EXPECT_FALSE(TakeJump(t)) << "playing and pausing are no jumps";

  // Another production's tempo: 120 beats a minute, two a second.
  Transport slow = StartTransport(Demo(), 2.0f, 10, 1, 0);
  EXPECT_NEAR(CurrentBeat(slow, 1500), 13, 1e-9);
  FollowMusic(slow, 4, 1500);
  EXPECT_NEAR(CurrentBeat(slow, 2000), 9, 1e-9) << "the music's seconds at the production's tempo";
}

TEST(Transport, SeeksClampToTheTimelineAndCountAsJumps) {
  const struct {
    double from, by, expected;
  } cases[] = {
      {10, 1, 11}, {10, -4, 6}, {2, -4, 0}, {406, 4, 408 - 1.0 / 1024}, {0, -1, 0},
  };
  for (const auto& c : cases) {
    Transport t = StartTransport(Demo(), BeatsPerSecond, c.from, 1, 0);
    TogglePause(t, 0);
    SeekBy(t, c.by, 5000);
    EXPECT_DOUBLE_EQ(CurrentBeat(t, 9000), c.expected) << c.from << " by " << c.by;
    EXPECT_TRUE(TakeJump(t));
    EXPECT_FALSE(TakeJump(t)) << "a jump is taken once";
  }
  Transport t = StartTransport(Demo(), BeatsPerSecond, 0, 1, 0);
  SeekTo(t, 1e9, 0);
  EXPECT_DOUBLE_EQ(CurrentBeat(t, 0), LastBeat(t));
  EXPECT_DOUBLE_EQ(LastBeat(t), End(Demo().sceneCount - 1) - 1.0 / 1024);
}

TEST(Transport, SceneJumpsGoToSceneStartsLikeAPlayersTrackButtons) {
  const int last = Demo().sceneCount - 1;
  const struct {
    double from;
    bool next;
    double expected;
  } cases[] = {
      {Start(3) + 2, true, Start(4)},
      {Start(3) + 2, false, Start(3)},
      {Start(3) + 0.5, false, Start(2)},  // just past a start: the scene before
      {0.5, false, 0},
      {Start(last) + 1, true, 408 - 1.0 / 1024},
  };
  for (const auto& c : cases) {
    Transport t = StartTransport(Demo(), BeatsPerSecond, c.from, 1, 0);
    TogglePause(t, 0);
    c.next ? NextScene(t, 0) : PreviousScene(t, 0);
    EXPECT_DOUBLE_EQ(CurrentBeat(t, 0), c.expected) << "from " << c.from << (c.next ? " next" : " previous");
    EXPECT_TRUE(TakeJump(t));
  }
  Transport t = StartTransport(Demo(), BeatsPerSecond, 100, 1, 0);
  TogglePause(t, 0);
  Restart(t, 0);
  EXPECT_EQ(CurrentBeat(t, 0), 0);
  EXPECT_FALSE(t.playing) << "Home keeps a paused transport paused";
}

TEST(Transport, TheLoopWrapsAroundItsSceneAsAJump) {
  const int scene = 5;
  Transport t = StartTransport(Demo(), BeatsPerSecond, End(scene) - 1, 1, 0);
  ToggleLoop(t, 0);
  EXPECT_DOUBLE_EQ(t.loopStart, Start(scene));
  EXPECT_DOUBLE_EQ(t.loopEnd, End(scene));
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(0.5)), End(scene) - 0.5, 1e-9);
  EXPECT_FALSE(TakeJump(t));
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(1.25)), Start(scene) + 0.25, 1e-9);
  EXPECT_TRUE(TakeJump(t));
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(2.25)), Start(scene) + 1.25, 1e-9) << "and plays on from there";

  ToggleLoop(t, MsForBeats(2.25));
  const double length = End(scene) - Start(scene);
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(2.25 + length)), End(scene) + 1.25, 1e-9) << "unlooped, it plays past";
}

TEST(Transport, PlayingStopsAtTheLastBeat) {
  Transport t = StartTransport(Demo(), BeatsPerSecond, 407, 1, 0);
  EXPECT_DOUBLE_EQ(CurrentBeat(t, MsForBeats(5)), LastBeat(t));
  EXPECT_FALSE(t.playing);
  EXPECT_DOUBLE_EQ(CurrentBeat(t, MsForBeats(50)), LastBeat(t));
}
