// The pace report of a playing run: frames' lengths from one start to the
// next, per scene by the beat shown, and the late frames after the first
// second.
#include <gtest/gtest.h>

#include <vector>

#include "data/production.h"
#include "modes/profile_report.h"

namespace {

// `count` frames of `ms` each from `startMs`, their beats following the clock.
void Play(std::vector<PacedFrame>& frames, int count, double ms, int width, int height) {
  for (int i = 0; i < count; ++i) {
    const double startMs = frames.empty() ? 0 : frames.back().startMs + ms;
    frames.push_back({startMs, startMs / 1000 * BeatsPerSecond, width, height});
  }
}

}  // namespace

TEST(PaceReport, CountsEachFrameFromItsStartToTheNextInTheSceneOfItsBeat) {
  const Timeline& timeline = ProductionTimeline;
  std::vector<PacedFrame> frames;
  // Two seconds at 25 frames a second into scene 1, then one more start.
  const double sceneOneMs = SceneStart(timeline, 1) / BeatsPerSecond * 1000;
  Play(frames, int(sceneOneMs / 40) + 51, 40, 320, 180);
  const PaceSummary pace = SummarizePace(frames, timeline, 30);
  EXPECT_EQ(pace.frames, int(frames.size()) - 1) << "the last frame has no length";
  EXPECT_NEAR(pace.ms, 40.0 * pace.frames, 1e-6);
  ASSERT_EQ(pace.scenes.size(), size_t(timeline.sceneCount));
  EXPECT_EQ(pace.scenes[0].frames + pace.scenes[1].frames, pace.frames);
  EXPECT_GE(pace.scenes[1].frames, 49);
  EXPECT_NEAR(pace.scenes[1].ms / pace.scenes[1].frames, 40.0, 1e-6);
  EXPECT_EQ(pace.scenes[2].frames, 0);
  EXPECT_EQ(pace.late, 0) << "40 ms is within two frame times of 30 a second";
}

TEST(PaceReport, AFrameIsLateOverTwoFrameTimesOnceTheFirstSecondIsPast) {
  const struct {
    int frameRate;
    double firstMs, laterMs;  // one long frame at the start, one after 2 s
    int late;
    double longestMs;
  } cases[] = {
      {30, 500, 66.0, 0, 66.0},   // the first second's frame is never late
      {30, 500, 67.0, 1, 67.0},   // over 66.7 ms
      {24, 20, 83.0, 0, 83.0},    // 83.3 ms at 24
      {24, 20, 84.0, 1, 84.0},
      {0, 500, 400.0, -1, 400.0}, // no frame rate, no lateness
  };
  for (const auto& c : cases) {
    std::vector<PacedFrame> frames;
    Play(frames, 2, c.firstMs, 320, 180);
    Play(frames, 60, 33, 320, 180);
    Play(frames, 1, c.laterMs, 320, 180);
    Play(frames, 3, 33, 320, 180);
    const PaceSummary pace = SummarizePace(frames, ProductionTimeline, c.frameRate);
    EXPECT_EQ(pace.late, c.late) << c.frameRate << " " << c.laterMs;
    EXPECT_DOUBLE_EQ(pace.longestMs, c.longestMs) << c.frameRate << " " << c.laterMs;
    EXPECT_DOUBLE_EQ(pace.scenes[0].longestMs, c.firstMs > c.laterMs ? c.firstMs : c.laterMs);
  }
}

TEST(PaceReport, EachSceneKeepsTheSmallestAndLargestSizeRenderedAndBeatsPastTheEndCountOnlyInTheWhole) {
  std::vector<PacedFrame> frames;
  Play(frames, 3, 40, 1280, 720);
  Play(frames, 3, 40, 192, 108);
  Play(frames, 3, 40, 640, 360);
  frames.push_back({frames.back().startMs + 40, 9999, 640, 360});  // past the last beat
  frames.push_back({frames.back().startMs + 40, 9999, 640, 360});
  const PaceSummary pace = SummarizePace(frames, ProductionTimeline, 30);
  const ScenePace& scene = pace.scenes[0];
  EXPECT_EQ(scene.frames, 9);
  EXPECT_EQ(pace.frames, 10);
  EXPECT_EQ(scene.smallestWidth, 192);
  EXPECT_EQ(scene.smallestHeight, 108);
  EXPECT_EQ(scene.largestWidth, 1280);
  EXPECT_EQ(scene.largestHeight, 720);
  EXPECT_EQ(SummarizePace({}, ProductionTimeline, 30).frames, 0);
}
