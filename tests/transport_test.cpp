// The transport, the clock of real-time playback, on the production timeline: playing and
// pausing, seeks that clamp, steps onto grid and bar lines, scene jumps, the
// loop (a scene's or any range, left by a seek outside it), and which moves
// count as jumps (the caller rebuilds state and restarts the music after
// those).
#include <gtest/gtest.h>

#include <string>

#include "data/production.h"
#include "engine/transport.h"

namespace {

const Timeline& Demo() { return ProductionTimeline; }
double Start(int scene) { return SceneStart(Demo(), scene); }
double End(int scene) { return SceneEnd(Demo(), scene); }
// Milliseconds that pass while the production's tempo plays the given beats at speed 1.
double MsForBeats(double beats) { return beats / BeatsPerSecond * 1000; }

}  // namespace

TEST(Transport, PlaysAtItsSpeedAndHoldsStillWhilePaused) {
  // Speed 2 from beat 10 at 1000 ms: three beats' worth of time later the picture is at 10 + 2 x 3
  // = 16.
  Transport t = StartTransport(Demo(), BeatsPerSecond, 10, 2, 1000);
  EXPECT_NEAR(CurrentBeat(t, 1000 + MsForBeats(3)), 16, 1e-9);  // twice as fast
  TogglePause(t, 1000 + MsForBeats(3));
  EXPECT_NEAR(CurrentBeat(t, 90000), 16, 1e-9);
  TogglePause(t, 90000);
  // Resumed at 90000 ms, one beat's time at speed 2 adds 2, so 16 + 2 = 18; the paused span counts
  // for nothing.
  EXPECT_NEAR(CurrentBeat(t, 90000 + MsForBeats(1)), 18, 1e-9);
  EXPECT_FALSE(TakeJump(t)) << "playing and pausing are no jumps";

  // Another production's tempo: 120 beats a minute, two a second.
  Transport slow = StartTransport(Demo(), 2.0f, 10, 1, 0);
  EXPECT_NEAR(CurrentBeat(slow, 1500), 13, 1e-9);
  // The music reports 4 seconds at 1500 ms and the beat follows it from then on: at 2000 ms, 4.5 s
  // x 2 beats a second = 9.
  FollowMusic(slow, 4, 1500);
  EXPECT_NEAR(CurrentBeat(slow, 2000), 9, 1e-9) << "the music's seconds at the production's tempo";
}

TEST(Transport, SeeksClampToTheTimelineAndCountAsJumps) {
  // 406 + 4 passes the timeline's end of 408 and stops on the last beat, 1/1024 before it; 2 - 4
  // stops at 0.
  const struct {
    double from, by, expected;
  } cases[] = {
      {10, 1, 11}, {10, -4, 6}, {2, -4, 0}, {406, 4, 408 - 1.0 / 1024}, {0, -1, 0},
  };
  for (const auto& c : cases) {
    Transport t = StartTransport(Demo(), BeatsPerSecond, c.from, 1, 0);
    // Paused, so the beat read at 9000 ms is the one the seek at 5000 ms left.
    TogglePause(t, 0);
    SeekBy(t, c.by, 5000);
    EXPECT_DOUBLE_EQ(CurrentBeat(t, 9000), c.expected) << c.from << " by " << c.by;
    EXPECT_TRUE(TakeJump(t));
    EXPECT_FALSE(TakeJump(t)) << "a jump is taken once";
  }
  Transport t = StartTransport(Demo(), BeatsPerSecond, 0, 1, 0);
  SeekTo(t, 1e9, 0);
  EXPECT_DOUBLE_EQ(CurrentBeat(t, 0), LastBeat(t));
  // The picture can go no further than the last scene's end less 1/1024.
  EXPECT_DOUBLE_EQ(LastBeat(t), End(Demo().sceneCount - 1) - 1.0 / 1024);
}

TEST(Transport, SceneJumpsGoToSceneStartsLikeAPlayersTrackButtons) {
  const int last = Demo().sceneCount - 1;
  // Previous from 2 beats into scene 3 goes back to its start, but from half a beat in it goes to
  // the scene before; next from the last scene stops on the last beat.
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
  // Starts one beat before scene 5's end, playing at speed 1.
  Transport t = StartTransport(Demo(), BeatsPerSecond, End(scene) - 1, 1, 0);
  ToggleLoop(t, 0);
  EXPECT_DOUBLE_EQ(t.loopStart, Start(scene));
  EXPECT_DOUBLE_EQ(t.loopEnd, End(scene));
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(0.5)), End(scene) - 0.5, 1e-9);
  EXPECT_FALSE(TakeJump(t));
  // At 1.25 beats the picture is 0.25 past the end and wraps to the start plus 0.25, which counts
  // as a jump; the 0.5-beat read before it did not.
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(1.25)), Start(scene) + 0.25, 1e-9);
  EXPECT_TRUE(TakeJump(t));
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(2.25)), Start(scene) + 1.25, 1e-9) << "and plays on from there";

  ToggleLoop(t, MsForBeats(2.25));
  const double length = End(scene) - Start(scene);
  // Toggled off at 2.25 beats, one scene length later it is at Start + 1.25 + length = End + 1.25.
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(2.25 + length)), End(scene) + 1.25, 1e-9) << "unlooped, it plays past";
}

TEST(Transport, GridAndBarStepsLandOnTheirLines) {
  const double last = 408 - 1.0 / 1024;
  // Off a line, +1 and -1 go to the lines above and below; on a line they go one grid step either
  // way. Bar lines fall every 4 beats here, whatever the grid: 35.44 goes to 36 or 32, and 36 goes
  // to 40 or 32. Steps clamp to 0 and to the last beat.
  const struct {
    double grid, from;
    int steps;
    bool bars;
    double expected;
  } cases[] = {
      {1, 35.44, 1, false, 36},
      {1, 35.44, -1, false, 35},
      {1, 36, 1, false, 37},
      {1, 36, -1, false, 35},
      {0.25, 35.44, 1, false, 35.5},
      {0.25, 35.44, -1, false, 35.25},
      {0.25, 35.5, 3, false, 36.25},
      {0.25, 36 + 1e-9, 1, false, 36.25},  // a hair past a line is on it
      {0.25, 36 - 1e-9, -1, false, 35.75},
      {1, 0.5, -1, false, 0},
      {1, 407.5, 1, false, last},
      {1, last, -1, false, 407},
      {0.25, 35.44, 1, true, 36},
      {0.25, 35.44, -1, true, 32},
      {0.25, 36, 1, true, 40},
      {0.25, 36, -1, true, 32},
      {0.25, 36, -2, true, 28},
      {0.25, 2, -1, true, 0},
  };
  for (const auto& c : cases) {
    Transport t = StartTransport(Demo(), BeatsPerSecond, c.from, 1, 0);
    TogglePause(t, 0);
    t.grid = c.grid;
    c.bars ? StepBars(t, c.steps, 0) : StepGrid(t, c.steps, 0);
    EXPECT_DOUBLE_EQ(CurrentBeat(t, 0), c.expected)
        << "from " << c.from << ", " << c.steps << (c.bars ? " bars" : " steps on a grid of " + std::to_string(c.grid));
    EXPECT_TRUE(TakeJump(t));
  }
}

TEST(Transport, SetLoopLoopsAnyRangeClampedWithThePictureInside) {
  const double last = 408 - 1.0 / 1024;
  // The loop is [start, end), so a picture at 110 is outside and moves to 100. A start below 0
  // becomes 0, an end past the timeline becomes the last beat, and an empty or reversed range sets
  // no loop and leaves the picture alone.
  const struct {
    double start, end, from;
    bool looping;
    double loopStart, loopEnd, beat;  // the picture's beat after
  } cases[] = {
      {100, 110, 105, true, 100, 110, 105},  // around the picture: it stays
      {100, 110, 50, true, 100, 110, 100},   // before it: to its start
      {100, 110, 110, true, 100, 110, 100},  // the end is outside
      {-5, 20, 10, true, 0, 20, 10},
      {400, 1000, 405, true, 400, last, 405},
      {50, 50, 30, false, 0, 0, 30},  // empty
      {60, 50, 30, false, 0, 0, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + std::to_string(c.start) + ", " + std::to_string(c.end) + ") from " + std::to_string(c.from));
    Transport t = StartTransport(Demo(), BeatsPerSecond, c.from, 1, 0);
    TogglePause(t, 0);
    SetLoop(t, c.start, c.end, 0);
    EXPECT_EQ(t.looping, c.looping);
    if (c.looping) {
      EXPECT_DOUBLE_EQ(t.loopStart, c.loopStart);
      EXPECT_DOUBLE_EQ(t.loopEnd, c.loopEnd);
    }
    EXPECT_DOUBLE_EQ(CurrentBeat(t, 0), c.beat);
    // A jump is reported exactly when SetLoop moved the picture.
    EXPECT_EQ(TakeJump(t), c.beat != c.from);
  }
  // Playing wraps inside it, as in a scene's loop.
  Transport t = StartTransport(Demo(), BeatsPerSecond, 105, 1, 0);
  SetLoop(t, 100.5, 107, 0);
  // Playing from 105 for 3 beats reaches 108, 1 past the end of 107, so it wraps to 100.5 + 1 =
  // 101.5.
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(3)), 101.5, 1e-9);
  EXPECT_TRUE(TakeJump(t));
}

// With scene 12 looped, a seek to a beat outside the loop leaves it there,
// whatever seeks; one inside keeps it.
TEST(Transport, ASeekOutsideTheLoopLeavesIt) {
  const int scene = 12;
  // A bar step from one beat before scene 12's end lands on the end, which lies outside the loop;
  // a grid step back from its start, with the grid StartTransport leaves, lands 0.25 beats before
  // it.
  const struct {
    const char* what;
    double from;
    // A plain function pointer takes both the capture-free lambdas and NextScene, PreviousScene
    // and Restart themselves.
    void (*move)(Transport& transport, double nowMs);
    double beat;
    bool looping;
  } cases[] = {
      {"to scene 18", Start(scene) + 2, [](Transport& t, double ms) { SeekTo(t, Start(18), ms); }, Start(18), false},
      {"to before it", Start(scene) + 2, [](Transport& t, double ms) { SeekTo(t, Start(scene) - 1, ms); },
       Start(scene) - 1, false},
      {"within it", Start(scene) + 2, [](Transport& t, double ms) { SeekTo(t, Start(scene) + 5, ms); },
       Start(scene) + 5, true},
      {"a beat back, inside", Start(scene) + 2, [](Transport& t, double ms) { SeekBy(t, -1, ms); }, Start(scene) + 1,
       true},
      {"a bar on, past its end", End(scene) - 1, [](Transport& t, double ms) { StepBars(t, 1, ms); }, End(scene),
       false},
      {"a grid step back, past its start", Start(scene), [](Transport& t, double ms) { StepGrid(t, -1, ms); },
       Start(scene) - 0.25, false},
      {"the next scene", Start(scene) + 2, NextScene, Start(scene + 1), false},
      {"its own start", Start(scene) + 2, PreviousScene, Start(scene), true},
      {"Home", Start(scene) + 2, Restart, 0, false},
  };
  for (const auto& c : cases) {
    Transport t = StartTransport(Demo(), BeatsPerSecond, c.from, 1, 0);
    TogglePause(t, 0);
    ToggleLoop(t, 0);
    // The cases below mean nothing unless the loop is on.
    ASSERT_TRUE(t.looping);
    c.move(t, 0);
    EXPECT_DOUBLE_EQ(CurrentBeat(t, 0), c.beat) << c.what;
    EXPECT_EQ(t.looping, c.looping) << c.what;
  }
  // Left, the loop no longer wraps playing: on from scene 18, it plays on.
  Transport t = StartTransport(Demo(), BeatsPerSecond, Start(scene), 1, 0);
  ToggleLoop(t, 0);
  SeekTo(t, Start(18), 0);
  // With the loop left, one beat on from Start(18) is Start(18) + 1, not wrapped back into scene
  // 12.
  EXPECT_NEAR(CurrentBeat(t, MsForBeats(1)), Start(18) + 1, 1e-9);
}

TEST(Transport, PlayingStopsAtTheLastBeat) {
  Transport t = StartTransport(Demo(), BeatsPerSecond, 407, 1, 0);
  // From 407, five beats would reach 412; playing holds on the last beat and stops, and later
  // reads stay there.
  EXPECT_DOUBLE_EQ(CurrentBeat(t, MsForBeats(5)), LastBeat(t));
  EXPECT_FALSE(t.playing);
  EXPECT_DOUBLE_EQ(CurrentBeat(t, MsForBeats(50)), LastBeat(t));
}
