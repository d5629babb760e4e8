// Dynamic resolution's governor: while playing, the passes may render at a
// smaller internal size than the picture shown, which the presentation
// scales up; the governor picks that size from a ladder of levels by the
// time frames take, so that playback holds its frame rate on a slow
// machine. Level 0 is the full size; each level below renders about 0.85 of
// the sides of the one above, down to 0.15.
//
// It steps down after a few late frames, at once and as far as the frame's
// cost predicts when a frame takes over twice its time (a frame's cost
// goes with its pixels); it steps up one level after a run of frames fast
// enough that the level above would still be on time. The margin between
// the two keeps it from hunting between levels. Pure logic: it is fed frame
// times and says which level the next frame renders at.
#pragma once

constexpr int ResolutionLevelCount = 12;
// The frame rate playing holds unless asked for another (--frame-rate).
constexpr int DefaultFrameRate = 30;
// The side's scale of each level, from the full size down.
extern const float ResolutionScales[ResolutionLevelCount];

// The internal size of `level` for a picture of `width` x `height`.
int LevelSide(int side, int level);
// A side at any scale, rounded as the ladder's are (--frame --level).
int ScaledSide(int side, double scale);
// The scales --frame --level takes: the ladder's, or any between.
constexpr double SmallestLevelScale = 0.15;
// The smallest level whose sides are at least `scale` of the full size's:
// 4 (0.52) for a half, 8 (0.27) for a quarter.
int LevelNoSmallerThan(double scale);

struct Governor {
  double frameBudgetMs = 0;  // 1000 / the frame rate asked for; 0: off
  int level = 0;
  int lateFrames = 0;  // in a row
  int fastFrames = 0;  // in a row
};

constexpr int LateFramesToStepDown = 3;
constexpr int FastFramesToStepUp = 30;
// A frame is late past this share of its time; the level above must be
// predicted within this share of it before the governor steps up.
constexpr double LateShare = 1.15;
constexpr double StepUpShare = 0.8;

Governor StartGovernor(double framesPerSecond);

// Takes the time the last frame took (from its start to the next frame's)
// and returns the level for the next frame.
int GovernFrame(Governor& governor, double frameMs);
